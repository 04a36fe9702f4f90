#include "connectivity/uart2canfd/UART2CANFD.h"

#include "connectivity/ConsoleLine.h"

#include "utility/CRC.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace gantrel::connectivity::uart2canfd {

namespace {

using uart2can::EscapedFrameReceiver;

std::uint16_t crcOf(std::span<const std::uint8_t> bytes)
{
    return static_cast<std::uint16_t>(
        utility::CRC::calculateCrc16CcittFalse(bytes, 0, static_cast<std::int64_t>(bytes.size())));
}

} // namespace

UART2CANFD::UART2CANFD(std::shared_ptr<SerialDevice> device) : UART2CANFD(std::move(device), Timings{}) {}

UART2CANFD::UART2CANFD(std::shared_ptr<SerialDevice> device, Timings timings)
    : EscapedSerialBridge(std::move(device), timings.sendSpacing, "UART2CANFD", ConsoleLine::Kind::Error,
                          timings.reportPeriod)
{
    connect();
}

UART2CANFD::~UART2CANFD()
{
    disconnect();
}

std::size_t UART2CANFD::encodeBody(const CANMessage& message, std::span<std::uint8_t> out) noexcept
{
    const auto data = message.getData();
    if (data.size() > CANMessage::kMaxDataLength || static_cast<std::uint32_t>(message.getId()) > kMaxBridgeId)
        return 0;
    const bool fd = data.size() > 8;
    const std::size_t size = fd ? kFdBodySize : kClassicBodySize;
    if (out.size() < size)
        return 0;
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size), kFill);
    const auto id = static_cast<std::uint32_t>(message.getId());
    out[0] = static_cast<std::uint8_t>(fd ? FrameType::CAN_FD : FrameType::CAN_2);
    out[1] = static_cast<std::uint8_t>(id & 0xFF);
    out[2] = static_cast<std::uint8_t>((id >> 8) & 0xFF);
    out[3] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), out.begin() + 4);
    const std::uint16_t crc = crcOf(out.first(size - 2));
    out[size - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    out[size - 1] = static_cast<std::uint8_t>(crc >> 8);
    return size;
}

bool UART2CANFD::writeImpl(const CANMessage& message)
{
    if (message.getLength() > CANMessage::kMaxDataLength || !isConnected())
        return false;
    std::uint8_t body[kFdBodySize];
    const std::size_t size = encodeBody(message, body);
    if (size == 0)
        return false; // an id the bridge cannot carry
    std::uint8_t frame[kMaxSerialFrame];
    const std::size_t length = EscapedFrameReceiver::frame(std::span<const std::uint8_t>(body, size), frame);
    return writeFrame(std::span<const std::uint8_t>(frame, length), message);
}

std::string UART2CANFD::toString() const
{
    return "KIC1: " + serialNumber();
}

bool UART2CANFD::verifyCRC(std::span<const std::uint8_t> body) noexcept
{
    if (body.size() < 2)
        return false;
    const std::size_t n = body.size();
    const std::uint16_t stated = static_cast<std::uint16_t>(body[n - 2] | (body[n - 1] << 8));
    return crcOf(body.first(n - 2)) == stated;
}

std::string_view UART2CANFD::nameOf(CanStatus status) noexcept
{
    switch (status) {
    case CanStatus::PROTOCOL_ERROR:
        return "PROTOCOL_ERROR";
    case CanStatus::RX_QUEUE_FULL:
        return "RX_QUEUE_FULL";
    case CanStatus::TX_QUEUE_FULL:
        return "TX_QUEUE_FULL";
    case CanStatus::BUS_OFF:
        return "BUS_OFF";
    case CanStatus::NA:
        break;
    }
    return "NA";
}

void UART2CANFD::parseData(std::span<const std::uint8_t> body)
{
    const std::size_t length = body.size();
    if (length < 4) {
        badFrames().note("UART2CANFD: Received data too short: ", body);
        return;
    }
    if (!verifyCRC(body)) {
        badFrames().note("UART2CANFD: CRC check failed for data: ", body);
        return;
    }
    const std::uint8_t typeByte = body[0];
    const auto type = typeByte >= 1 && typeByte <= 3 ? static_cast<FrameType>(typeByte) : FrameType::UNKNOWN;
    const std::uint16_t value = static_cast<std::uint16_t>(body[1] | (body[2] << 8));
    switch (type) {
    case FrameType::CAN_2:
    case FrameType::CAN_FD: {
        const std::size_t n = body[3];
        if (n + 6 > length || n > CANMessage::kMaxDataLength)
            return; // the stated length does not fit the body
        dispatch(CANMessage(value, body.subspan(4, n)));
        return;
    }
    case FrameType::STATUS: {
        const auto status = value >= 1 && value <= 4 ? static_cast<CanStatus>(value) : CanStatus::NA;
        ConsoleLine::message() << "UART2CANFD STATUS FRAME: " << nameOf(status);
        return;
    }
    case FrameType::UNKNOWN:
        badFrames().note("UART2CANFD UNKNOWN FRAME: ", body);
        return;
    }
}

} // namespace gantrel::connectivity::uart2canfd
