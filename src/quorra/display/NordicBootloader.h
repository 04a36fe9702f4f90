#pragma once
// The display's serial DFU client: talks the nRF5 secure DFU protocol (SLIP-framed requests)
// to the display's bootloader, which shows up as a USB serial device of type QUORRA_HMI_BL.
// It binds itself to that device as the scanner finds and loses it (or as remote support hands
// it a relay), probes the bootloader for its version and hardware variant, transfers one DFU
// package (init packet, then firmware image) with offset and CRC-32 checks, and sends abort.
//
// Its CAN side (the base class) has no ids and stays inert.
//
// Threads: flashFirmware blocks its caller (one flash at a time); answers are decoded on the
// device's reader thread (handleData never blocks); probes run on a worker thread of the
// client; binding notices come from the scanner thread. The destructor leaves the device
// manager and the device and joins the probe.
#include "connectivity/SerialDeviceConsumer.h"
#include "connectivity/SerialDeviceObserver.h"
#include "quorra/Bootloader.h"
#include "quorra/ModuleType.h"
#include "utility/OneTimeCountDownLatch.h"
#include "utility/WorkerThread.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace gantrel::connectivity {
class DeviceManager;
class SerialDevice;
} // namespace gantrel::connectivity
namespace gantrel::utility {
class ProgressNotifier;
}

namespace gantrel::quorra::display {

class DfuError;

class NordicBootloader : public Bootloader,
                         public connectivity::SerialDeviceObserver,
                         public connectivity::SerialDeviceConsumer
{
public:
    struct Timings
    {
        std::chrono::milliseconds requestTimeout{1000};
        std::chrono::milliseconds probeTimeout{150};
    };

    static constexpr std::size_t ReceiveBufferSize = 1000;
    static constexpr int PingAttempts = 5;
    static constexpr int RequestAttempts = 3;
    static constexpr int ProbeAttempts = 3;
    static constexpr std::uint8_t PingId = 0xAE;
    static constexpr std::uint32_t ReceiptNotification = 256;
    static constexpr int WritesPerCheck = 256;
    static constexpr int OffsetMismatches = 10; // the 10th mismatch within one object ends the flash
    static constexpr std::uint32_t VariantVersion = 0x01058000;

    static constexpr std::uint8_t END = 0xC0;
    static constexpr std::uint8_t ESC = 0xDB;
    static constexpr std::uint8_t ESC_END = 0xDC;
    static constexpr std::uint8_t ESC_ESC = 0xDD;
    static constexpr std::uint8_t ANSWER = 0x60;
    static constexpr std::uint8_t SUCCESS = 0x01;

    enum Opcode : std::uint8_t {
        CREATE = 0x01,
        SET_PRN = 0x02,
        CALC_CRC = 0x03,
        EXECUTE = 0x04,
        SELECT = 0x06,
        GET_MTU = 0x07,
        WRITE = 0x08,
        PING = 0x09,
        HW_VERSION = 0x0A,
        FW_VERSION = 0x0B,
        ABORT = 0x0C,
    };

    // Registers with the process-wide device manager for QUORRA_HMI_BL devices; a device
    // already present is bound (and probed) before the constructor returns.
    NordicBootloader();
    // With another device manager (nullptr: none; devices are then bound with setSerialDevice).
    explicit NordicBootloader(connectivity::DeviceManager *manager);
    NordicBootloader(connectivity::DeviceManager *manager, Timings timings);
    ~NordicBootloader() override;

    // Transfers one DFU package; true when every object was written, checked and executed.
    // Failures are logged through QuorraModule::logError; nothing is thrown.
    bool flashFirmware(std::span<const std::uint8_t> firmware, std::span<const std::uint8_t> initPacket,
                       utility::ProgressNotifier &notifier);
    // Sends the abort request; nothing when no device is bound.
    void abort();
    // A bound device that is connected and whose bootloader told its version; a bound,
    // connected device of unknown version gets a probe started (never waited for).
    bool isConnected();
    void setSerialDevice(std::shared_ptr<connectivity::SerialDevice> device);
    std::shared_ptr<connectivity::SerialDevice> getSerialDevice() const;

    // What the probe learned; the display module reads it and clears it when its application
    // connects.
    std::int64_t getBootloaderVersion() const { return m_bootloaderVersion.load(); }
    ModuleType getModuleType() const { return m_moduleType.load(); }
    void resetBootloaderInfo();
    bool probeRunning() const { return m_probeRunning.load(); }

    void handleDiscovered(const std::shared_ptr<connectivity::SerialDevice> &device) override;
    void handleLost(const std::shared_ptr<connectivity::SerialDevice> &device) override;
    void handleData(std::span<const std::uint8_t> chunk) override;
    void handleState(bool connected) override;

    void setTimings(const Timings &timings) { m_dfuTimings = timings; }

    static std::vector<std::uint8_t> slipEncode(std::span<const std::uint8_t> packet);
    // Encodes into out (cleared first); out keeps its capacity.
    static void slipEncode(std::span<const std::uint8_t> packet, std::vector<std::uint8_t> &out);
    // Feeds received bytes to the decoder; complete answers go to their waiters.
    void slipDecode(std::span<const std::uint8_t> bytes);
    // The error of a result code: its text, plus " : " and the detail unless that is blank.
    static DfuError exceptionOf(int resultCode, const QString &detail);

private:
    using Latch = utility::OneTimeCountDownLatch<std::vector<std::uint8_t>>;

    std::shared_ptr<Latch> addWaiter(std::uint8_t opcode);
    void dropWaiter(std::uint8_t opcode, const std::shared_ptr<Latch> &latch);
    void deliver(std::span<const std::uint8_t> frame);
    void send(std::span<const std::uint8_t> frame);
    void sendPacket(std::span<const std::uint8_t> packet);
    void detach(bool resetInfo);
    void startProbe();
    void readBootloaderInfo();

    std::vector<std::uint8_t> sendCommand(int attempts, std::uint8_t opcode, std::span<const std::uint8_t> payload);
    void ping();
    void setPRN(std::uint32_t value);
    std::uint32_t getMTU();
    void createObject(std::uint32_t type, std::uint64_t size);
    std::array<std::uint64_t, 3> selectObject(std::uint8_t type);
    std::array<std::uint64_t, 2> getOffsetAndCRC();
    // The check inside a transfer: `confirmed` is the offset the previous check reported. With
    // receipt notifications on, a check after a 256th write is answered twice (the notification
    // and the answer); an answer repeating `confirmed` where more was sent may be that late
    // second one, so a further answer, when one comes, is taken as this check's own.
    std::array<std::uint64_t, 2> checkOffsetAndCRC(std::uint64_t expected, std::uint64_t confirmed);
    void execute();
    void transfer(std::span<const std::uint8_t> whole, std::size_t objectStart, std::size_t length,
                  std::size_t chunkSize, std::uint64_t &total, std::uint64_t wrap);

    connectivity::DeviceManager *const m_manager;
    bool m_globalManager = false; // registered with the process-wide scanner
    Timings m_dfuTimings;

    std::mutex m_waitersMutex;
    std::map<std::uint8_t, std::vector<std::shared_ptr<Latch>>> m_pendingRequests;
    // The latest offset-and-CRC answer no request was waiting for (a receipt notification or
    // a late second answer), under m_waitersMutex; cleared before each check is sent.
    std::vector<std::uint8_t> m_unclaimedCrc;
    bool m_hasUnclaimedCrc = false;

    mutable std::mutex m_deviceMutex;
    std::shared_ptr<connectivity::SerialDevice> m_serialDevice;

    std::mutex m_rxMutex; // the decoder state below
    std::array<std::uint8_t, ReceiveBufferSize> m_receiveBuffer{};
    std::size_t m_receivePos = 0;
    bool m_escapePending = false;
    bool m_overflow = false; // the frame being received no longer fits: dropped at its END

    std::atomic<ModuleType> m_moduleType{ModuleType::NA};
    std::atomic<std::int64_t> m_bootloaderVersion{0};
    std::atomic<bool> m_probeRunning{false};

    std::vector<std::uint8_t> m_txBuffer; // the flash's reused write frame

    std::mutex m_probeMutex;
    utility::WorkerThread m_probe;
    std::atomic<bool> m_closing{false};
};

} // namespace gantrel::quorra::display
