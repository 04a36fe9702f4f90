#pragma once
// The CAN interface over a USBtin adapter, which speaks SLCAN (one ASCII command or frame per
// line, each ended by CR) on a USB serial port. Construction configures the port, resets the
// adapter and opens the CAN channel at 250000 bit/s in active mode. An adapter whose set-up
// failed reports itself not connected. Malformed frame lines are dropped and counted: one
// console line per second at most (BadInputReport).
#include "connectivity/BadInputReport.h"
#include "connectivity/CANif.h"
#include "connectivity/SendPacer.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceObserver.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace gantrel::connectivity::usbtin {

class USBTin : public CANif, public SerialDeviceObserver
{
public:
    enum class OpenMode : std::uint8_t { ACTIVE, LISTEN_ONLY, LOOPBACK };

    static constexpr std::size_t kLineCapacity = 1000;
    static constexpr int kDefaultBitRate = 250000;
    static constexpr qint32 kSerialBaudRate = 250000;

    struct Timings
    {
        std::chrono::milliseconds responseTimeout{500}; // per command answer, and the reset's discard
        std::chrono::milliseconds resetPause{10};
        std::chrono::nanoseconds sendSpacing{std::chrono::milliseconds(1)};
        std::chrono::milliseconds reportPeriod{1000}; // malformed lines: one console line per period
    };

    explicit USBTin(std::shared_ptr<SerialDevice> device);
    USBTin(std::shared_ptr<SerialDevice> device, Timings timings);
    ~USBTin() override;

    // Sets the adapter up; true also when there is nothing to set up (no or no connected device),
    // false after a failure, which disconnects the adapter.
    bool connect();
    // Sets the bit rate (preset or computed timing) and opens the channel; throws on failure.
    void openCANChannel(int bitRate, OpenMode mode);
    void closeCANChannel();
    // Sends the command + CR and returns the adapter's answer; throws on a BELL answer or a
    // failed write.
    std::string transmit(const std::string& command);

    // At most 8 data bytes (SLCAN carries classic frames); false when not connected.
    bool writeImpl(const CANMessage& message) override;
    bool disconnect() override;
    // The device is connected and the set-up did not fail.
    bool isConnected() const override;
    CANInterfaceType getCanType() const override { return CANInterfaceType::USBTIN; }
    CanConfig getCurrentCanConfig() const override { return CanConfig::CLASSIC; }
    bool supportsConfig(CanConfig config) const override { return config == CanConfig::CLASSIC; }

    void handleData(std::span<const std::uint8_t> chunk) override;
    void handleState(bool connected) override;

    // The command for a bit rate: "S0".."S8" for a preset, else "s" + timing registers; for a
    // computed timing also the rate it gives.
    struct BitRateCommand
    {
        std::string command;
        bool preset = false;
        int actualBitRate = 0;
    };
    static BitRateCommand bitRateCommand(int bitRate);
    static std::string openCommand(OpenMode mode);

private:
    std::string readResponse();

    const Timings m_timings;
    std::shared_ptr<SerialDevice> m_device;
    std::array<char, kLineCapacity> m_line{};
    std::size_t m_lineLength = 0;
    bool m_lineOverflow = false;
    BadInputReport m_badLines;
    SendPacer m_pacer;
    std::atomic<bool> m_attached{false};
    std::atomic<bool> m_setUpFailed{false};
};

} // namespace gantrel::connectivity::usbtin
