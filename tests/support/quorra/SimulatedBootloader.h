#pragma once
// A simulated Quorra CAN bootloader (motor, torque sensor, battery, range extender) on its own
// CAN interface: answers the bootloader commands, takes the data frames of each block into a
// flash of its own (erased = 0xFF), reports missing chunks and keeps what it received, so tests
// compare the flashed image byte for byte.
//
// It answers on the dispatcher thread of its interface; give that end one dispatcher thread so
// the data frames and the block end arrive in bus order. Faults on demand: lose chunks of a
// block once, answer WRITE_NOT_ENABLED, fail or leave unanswered the boot check, fail the commit, fall silent (at
// once or after some blocks), answer block ends short or with a fixed chunk list.
//
// A module that follows it hears of every boot command it accepted (setBootHandler), so that it
// can switch from its bootloader back into its application.
#include "connectivity/CANMessageListener.h"
#include "quorra/Bootloader.h"
#include "quorra/DeviceRole.h"

#include <QByteArray>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::quorra {

class SimulatedBootloader : public connectivity::CANMessageListener
{
public:
    using Req = gantrel::quorra::Bootloader::BL_CmdReq;

    struct Options
    {
        gantrel::quorra::DeviceRole role = gantrel::quorra::DeviceRole::MOTOR;
        std::uint32_t version = 0x01020304;
    };

    struct Command
    {
        Req command;
        std::uint32_t argument;
        bool authenticated;
    };

    SimulatedBootloader(std::shared_ptr<connectivity::CANif> end, Options options);
    explicit SimulatedBootloader(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedBootloader() override;

    void receiveCANMessage(const connectivity::CANMessage &message) override;

    // --- fault knobs ----------------------------------------------------------------------
    void setSilent(bool silent);
    // Falls silent once this many blocks are complete.
    void setSilentAfterBlocks(int blocks);
    // The first time block `block` is sent, these chunks are lost.
    void loseChunksOnce(int block, std::set<std::uint8_t> chunks);
    // The next n block starts answer WRITE_NOT_ENABLED (also when writing is enabled).
    void refuseBlockStarts(int n);
    void setBootCheckResult(std::uint16_t result);
    // The next n boot checks (BOOT_FW 0, also the probe) get no answer; a negative n: none ever does.
    void leaveBootChecksUnanswered(int n);
    void setCommitResult(std::uint16_t result);
    // Every block end is answered with these four chunk numbers (nothing: the real list).
    void setFixedChunkRepeat(std::optional<std::array<std::uint8_t, 4>> chunks);
    // Block ends are answered with 5 bytes only.
    void setShortBlockEndAnswers(bool shortAnswers);

    // Called on the bootloader's dispatcher thread after each boot command (BOOT_FW 1) that it
    // accepted, outside its lock. Clearing it (empty) returns once no call is running any more,
    // so what the handler refers to may go; not to be cleared from inside the handler.
    void setBootHandler(std::function<void()> handler);

    // --- what it saw ----------------------------------------------------------------------
    // The flash from `base` on, block after block as long as blocks follow each other.
    QByteArray flashFrom(std::uint64_t base) const;
    std::vector<Command> commands() const;
    int count(Req command) const;
    int dataFrames() const;
    int completeBlocks() const;
    bool writeEnabled() const;
    bool booted() const;

private:
    void answer(std::initializer_list<std::uint8_t> payload);
    void answer(std::span<const std::uint8_t> payload);
    void handleCommand(std::span<const std::uint8_t> payload, bool authenticated);
    void handleData(std::span<const std::uint8_t> frame);

    const std::shared_ptr<connectivity::CANif> m_end;
    const Options m_options;

    std::mutex m_handlerMutex; // held while the boot handler runs
    std::function<void()> m_bootHandler;
    const gantrel::quorra::Bootloader::Ids m_ids;

    mutable std::mutex m_mutex;
    bool m_silent = false;
    int m_silentAfter = -1;
    std::map<int, std::set<std::uint8_t>> m_lose;
    int m_refuseStarts = 0;
    std::uint16_t m_bootCheckResult = 0;
    int m_unansweredBootChecks = 0;
    std::uint16_t m_commitResult = 0;
    std::optional<std::array<std::uint8_t, 4>> m_fixedRepeat;
    bool m_shortBlockEnd = false;

    bool m_writeEnabled = false;
    bool m_booted = false;
    std::optional<std::uint64_t> m_blockAddress;
    // The chunks of the open block (fixed storage: taking a frame allocates nothing).
    std::array<std::array<std::uint8_t, 7>, 256> m_chunks{};
    std::bitset<256> m_have;
    std::map<std::uint64_t, std::vector<std::uint8_t>> m_flash; // block address -> bytes
    std::vector<Command> m_commands;
    int m_dataFrames = 0;
    int m_complete = 0;
};

} // namespace gantrel::test::quorra
