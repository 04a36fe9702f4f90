#pragma once
// The CAN interface over the Quorra display's UART-to-CAN bridge (a USB serial device): every
// frame sent is one escaped serial frame, every serial frame from the display is unpacked into a
// CANMessage, and an echo test tells whether the device really is a bridge.
//
// Receiving runs on the serial device's updater thread and does not allocate per frame; a body
// that is too long, too short, of an unknown type or fails its check is dropped and counted:
// one console line per reportPeriod at most.
#include "connectivity/uart2can/EscapedSerialBridge.h"
#include "utility/RepeatableCountDownLatch.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace gantrel::connectivity::uart2can {

class UART2CAN : public EscapedSerialBridge
{
public:
    // Framing bytes.
    struct Defs
    {
        static constexpr std::uint8_t START = EscapedFrameReceiver::START;
        static constexpr std::uint8_t END = EscapedFrameReceiver::END;
        static constexpr std::uint8_t ESCAPE = EscapedFrameReceiver::ESCAPE;
    };

    // Body types; the value on the wire is the position.
    enum class TYPE : std::uint8_t { NA, CAN_REC, CAN_SEND, ECHO_REQ, ECHO_RES, STATUS };

    struct Timings
    {
        std::chrono::nanoseconds sendSpacing{std::chrono::milliseconds(1)};
        std::chrono::milliseconds echoTimeout{30};
        int echoAttempts = 5;
        std::chrono::milliseconds reportPeriod{1000}; // bad frames: one console line per period
    };

    explicit UART2CAN(std::shared_ptr<SerialDevice> device);
    UART2CAN(std::shared_ptr<SerialDevice> device, Timings timings);
    ~UART2CAN() override;

    // The echo test: up to echoAttempts requests, each waiting echoTimeout for an answer.
    bool test();

    // False (nothing sent) while not connected or for an id the bridge cannot carry; concurrent
    // writers are paced one after the other.
    bool writeImpl(const CANMessage& message) override;
    CANInterfaceType getCanType() const override { return CANInterfaceType::UART2CAN; }
    CanConfig getCurrentCanConfig() const override { return CanConfig::CLASSIC; }
    bool supportsConfig(CanConfig config) const override { return config == CanConfig::CLASSIC; }
    // "Display: " + serial number.
    std::string toString() const override;

    void parseData(std::span<const std::uint8_t> body) override;

    // The escape rule applied to a body (no start or end byte).
    static QByteArray escape(const QByteArray& body);
    // The serial frame of one CAN frame into `out` (at least kMaxSerialFrame bytes); its length,
    // 0 (nothing written) for an id above kMaxBridgeId, which the body's 16-bit id cannot carry.
    static constexpr std::uint32_t kMaxBridgeId = 0xFFFF;
    static std::size_t encode(const CANMessage& message, std::span<std::uint8_t> out) noexcept;
    static constexpr std::size_t kMaxSerialFrame = 2 * (CANMessage::kMaxDataLength + 5) + 2;

private:
    const Timings m_timings;
    utility::RepeatableCountDownLatch<bool> m_echo;
};

} // namespace gantrel::connectivity::uart2can
