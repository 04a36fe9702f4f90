#pragma once
// The tool's side of the CAN bootloader of the Quorra motor, torque sensor, batteries and range
// extender: sends bootloader commands on the module's request ids and waits for their answers on
// its response id, cuts an image into blocks of 1024 bytes sent as 8-byte data frames, resends
// the chunks the bootloader reports missing, has the image checked and starts it.
//
// One client per module, kept for the module's life; the module core rebinds it (setCAN)
// whenever the module's interface changes. A client without ids (roles without a CAN
// bootloader, and the display's DFU client which derives from it) sends nothing.
//
// Threads: every operation blocks its caller (a worker thread, never the UI thread); one
// operation per module at a time. Answers arrive on the interface's dispatcher threads. Each
// command and each block takes its own snapshot of the interface, so a rebinding or a lost
// interface fails the operation instead of touching a dead adapter.
#include "connectivity/CANMessageListener.h"
#include "quorra/DeviceRole.h"
#include "quorra/ModuleType.h"
#include "quorra/QorCANMessage.h"
#include "utility/OneTimeCountDownLatch.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}
namespace gantrel::utility {
class ProgressNotifier;
}

namespace gantrel::quorra {

class Bootloader : public connectivity::CANMessageListener
{
public:
    using CANID = QorCANMessage::CANID;
    using Bytes = std::vector<std::uint8_t>;
    using Frame = std::array<std::uint8_t, 8>;
    using Block = std::vector<Frame>;
    using Confirmation = std::function<bool()>;

    // Commands; the wire code is the position.
    enum class BL_CmdReq : std::uint8_t {
        NA,
        BL_CMD_BLOCK_ADDR,
        BL_CMD_BLOCK_FINISH,
        BL_CMD_WRITE_EN,
        BL_CMD_BOOT_FW,
        BL_CMD_CMD_CANCEL,
        BL_CMD_IDENTIFY,
        BL_CMD_FW_VERSION,
        BL_CMD_HW_INFO,
        BL_CMD_PROD_DATA,
        BL_CMD_WRITE_BOOTLOADER,
    };
    // Answer codes; the wire code is the position.
    enum class BL_CmdResp : std::uint8_t {
        NA,
        BL_RESP_BLOCK_ADDR_ACK,
        BL_RESP_CHUNK_REPEAT,
        BL_RESP_WRITE_ENA_ACK,
        BL_RESP_BOOT_FW_ACK,
        BL_RESP_CMD_CANCEL_ACK,
        BL_RESP_FW_VERSION,
        BL_RESP_HW_INFO,
        BL_RESP_PROD_DATA_PCB_SER1,
        BL_RESP_PROD_DATA_PCB_SER2,
        BL_RESP_PROD_DATA_PCB_SER3,
        BL_RESP_PROD_DATA_PCB_SER4,
        BL_RESP_PROD_EMS_EXTRA,
        BL_RESP_PROD_SER1,
        BL_RESP_PROD_SER2,
        BL_RESP_PROD_SER3,
        BL_RESP_PROD_SER4,
        BL_RESP_PROD_DATE,
        BL_RESP_PROD_HW_INFO,
        BL_RESP_NO_PROD_DATA,
        BL_RESP_WRITE_BOOTLOADER,
    };
    // Result of a block start.
    enum class BLK_ADDR_RES_CODE : std::uint8_t { SUCCESS, ADDRESS_OUT_OF_RANGE, WRITE_NOT_ENABLED, FLASH_ERROR, NA };
    // Result of a boot command and of a bootloader commit.
    enum class BOOT_FW_RES_CODE : std::uint8_t {
        SUCCESS,
        BOOTLOADER_IS_STARTING,
        APP_IS_ERASED,
        BAD_APP_SIZE,
        BAD_SIGNATURE,
        INVALID_APP_WRONG_FW_TYPE,
        BAD_SIGNATURE_AFTER_WRITING_BL_SECTION,
        NA,
    };

    struct CmdRow
    {
        BL_CmdReq value;
        std::string_view name;
        std::optional<BL_CmdResp> expectedResponse;
        bool secure; // sent on the authenticated request id
    };
    static std::span<const CmdRow> commandTable();
    static const CmdRow &row(BL_CmdReq command) { return commandTable()[static_cast<std::size_t>(command)]; }
    static std::string_view nameOf(BL_CmdResp response);
    static std::string_view nameOf(BLK_ADDR_RES_CODE code);
    static std::string_view nameOf(BOOT_FW_RES_CODE code);
    // The result in an answer's bytes 2-3; NA for an answer shorter than 4 bytes or a value
    // beyond the table.
    static BLK_ADDR_RES_CODE blkAddrResCodeOf(std::span<const std::uint8_t> answer);
    static BOOT_FW_RES_CODE bootFwResCodeOf(std::span<const std::uint8_t> answer);

    // The four ids of a client: plain and authenticated request, response, data.
    struct Ids
    {
        CANID cmdReq;
        CANID cmdReqAuth;
        CANID cmdResp;
        CANID data;
    };
    // The ids of a role that has a CAN bootloader (motor, torque sensor, battery, range
    // extender); nothing for every other role.
    static std::optional<Ids> idsOf(DeviceRole role);

    // Waits and tries of each command use (tests pass shorter ones).
    struct Timings
    {
        std::chrono::milliseconds cancelWait{200};
        std::chrono::milliseconds cancelTotal{1000};
        std::chrono::milliseconds writeEnableWait{200};
        std::chrono::milliseconds writeEnableTotal{1200};
        std::chrono::milliseconds blockAddrWait{1500};
        int blockAddrCommands = 7;
        std::chrono::milliseconds blockFinishWait{1000};
        int blockErrors = 3;
        int blockResendRequests = 10000;
        std::chrono::milliseconds bootCheckWait{5000};
        int bootCheckTries = 4;
        std::chrono::milliseconds bootWait{500};
        std::chrono::milliseconds commitWait{5000};
        int commitTries = 2;
        std::chrono::milliseconds restartWait{5000};
        std::chrono::milliseconds probeWait{5000};
        std::chrono::milliseconds versionWait{500};
        int versionTries = 3;
    };

    static constexpr std::size_t BlockBytes = 1024;
    static constexpr std::size_t FrameBytes = 7; // image bytes per data frame
    static constexpr std::uint8_t NoChunk = 0xFF;

    // A client without ids: sends nothing, flashFirmware gives false.
    Bootloader();
    explicit Bootloader(Ids ids);
    Bootloader(CANID cmdReqId, CANID cmdReqAuthId, CANID cmdRespId, CANID dataId);
    ~Bootloader() override;
    Bootloader(const Bootloader &) = delete;
    Bootloader &operator=(const Bootloader &) = delete;

    void setTimings(const Timings &timings) { m_timings = timings; }
    const Timings &timings() const { return m_timings; }

    const std::optional<CANID> &cmdReqId() const { return m_cmdReqId; }
    const std::optional<CANID> &cmdReqAuthId() const { return m_cmdReqAuthId; }
    const std::optional<CANID> &cmdRespId() const { return m_cmdRespId; }
    const std::optional<CANID> &dataId() const { return m_dataId; }

    // Binds the client to an interface (nullptr: none); it listens on the response id only.
    void setCAN(std::shared_ptr<connectivity::CANif> canIf);
    std::shared_ptr<connectivity::CANif> getCAN() const;

    void receiveCANMessage(const connectivity::CANMessage &message) override;

    // Sends one command and returns its answer's whole payload (answer code included); empty
    // when nothing could be sent, on time-out, and at once for a command that awaits nothing.
    Bytes sendCommand(BL_CmdReq command, std::int64_t timeoutMs, std::span<const std::uint8_t> argument = {});

    // Transfers one image: true when it was transferred, accepted by the boot check and the
    // module was told to start it. Raises InvalidArgumentError "Not supported firmware type for
    // this device" for a module type without a flash address for the image's kind.
    bool flashFirmware(std::span<const std::uint8_t> image, ModuleType type, utility::ProgressNotifier *notifier,
                       bool bootloaderImage, const Confirmation &confirmation);

    std::optional<std::uint64_t> getBootloaderFwVersion();
    // Tells the bootloader to start the application; waits for (and ignores) the answer.
    void restart();
    // One boot check whose answer must carry result 0.
    bool testBootloader();

    // The image cut into blocks of data frames (chunk number, 7 image bytes, 0xFF padding).
    static std::vector<Block> prepareFW(std::span<const std::uint8_t> image);

protected:
    // What became of one command.
    struct Exchange
    {
        bool sent = false;
        Bytes answer; // empty without answer
    };

    Exchange exchange(BL_CmdReq command, std::chrono::milliseconds timeout, std::span<const std::uint8_t> argument);
    // The bound interface when it reports itself connected, else nullptr.
    std::shared_ptr<connectivity::CANif> connectedInterface() const;

private:
    using Latch = utility::OneTimeCountDownLatch<QorCANMessage>;
    // Outcome of a block end.
    struct MissingChunks
    {
        enum class Kind { Unsent, NoAnswer, Complete, Resend } kind = Kind::NoAnswer;
        std::array<std::uint8_t, 4> chunks{};
    };

    bool sendCanMessage(const QorCANMessage &message);
    bool cancelPreviousFlash();
    void enableWrite();
    bool startBlock(std::uint64_t address);
    bool sendBlock(std::int32_t blockNumber, std::uint64_t address, const Block &block);
    MissingChunks fetchMissingChunks(std::size_t frameCount);
    bool writeFrames(connectivity::CANif &canIf, const Block &block, std::span<const std::uint8_t> chunks);
    bool bootApp(bool check);
    bool writeBootloader();
    void dropWaiter(std::uint32_t code, const std::shared_ptr<Latch> &latch);

    const std::optional<CANID> m_cmdReqId;
    const std::optional<CANID> m_cmdReqAuthId;
    const std::optional<CANID> m_cmdRespId;
    const std::optional<CANID> m_dataId;
    Timings m_timings;

    std::mutex m_waitersMutex;
    std::map<std::uint32_t, std::vector<std::shared_ptr<Latch>>> m_responseWaiters;

    mutable std::mutex m_ifMutex;
    std::shared_ptr<connectivity::CANif> m_canIf;
};

} // namespace gantrel::quorra
