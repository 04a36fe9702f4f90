#pragma once
// The CAN interface over the Kovanta integration-cable dongle, a UART-to-CAN-FD bridge: the
// escaped serial framing of the UART-to-CAN bridge around fixed-size bodies (14 bytes for up to
// 8 data bytes, 70 for up to 64) protected by a CRC-16/CCITT-FALSE. Bad bodies are dropped and
// counted: one console line per reportPeriod at most.
#include "connectivity/uart2can/EscapedSerialBridge.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace gantrel::connectivity::uart2canfd {

class UART2CANFD : public uart2can::EscapedSerialBridge
{
public:
    enum class FrameType : std::uint8_t { UNKNOWN, STATUS, CAN_2, CAN_FD };
    enum class CanStatus : std::uint8_t { NA, PROTOCOL_ERROR, RX_QUEUE_FULL, TX_QUEUE_FULL, BUS_OFF };

    static constexpr std::size_t kClassicBodySize = 14;
    static constexpr std::size_t kFdBodySize = 70;
    static constexpr std::uint8_t kFill = 0x42;
    static constexpr std::size_t kMaxSerialFrame = 2 * kFdBodySize + 2;

    struct Timings
    {
        std::chrono::nanoseconds sendSpacing{std::chrono::microseconds(500)};
        std::chrono::milliseconds reportPeriod{1000}; // bad bodies: one console line per period
    };

    explicit UART2CANFD(std::shared_ptr<SerialDevice> device);
    UART2CANFD(std::shared_ptr<SerialDevice> device, Timings timings);
    ~UART2CANFD() override;

    // False (nothing sent) for more than 64 data bytes, an id above kMaxBridgeId or while the
    // device is not connected; concurrent writers are paced one after the other.
    bool writeImpl(const CANMessage& message) override;
    CANInterfaceType getCanType() const override { return CANInterfaceType::KOVANTA_DONGLE; }
    CanConfig getCurrentCanConfig() const override { return CanConfig::FD; }
    bool supportsConfig(CanConfig config) const override { return config == CanConfig::FD; }
    // "KIC1: " + serial number.
    std::string toString() const override;

    void parseData(std::span<const std::uint8_t> body) override;
    // False for fewer than 2 bytes; else whether the last two bytes (little-endian) are the
    // CRC of the others.
    static bool verifyCRC(std::span<const std::uint8_t> body) noexcept;
    // The unescaped body of one frame into `out` (at least kFdBodySize bytes); its length, 0 for
    // more than 64 data bytes or an id above kMaxBridgeId (the body's id has 16 bits).
    static constexpr std::uint32_t kMaxBridgeId = 0xFFFF;
    static std::size_t encodeBody(const CANMessage& message, std::span<std::uint8_t> out) noexcept;
    static std::string_view nameOf(CanStatus status) noexcept;
};

} // namespace gantrel::connectivity::uart2canfd
