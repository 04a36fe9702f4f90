#include "connectivity/uart2can/UART2CAN.h"

#include "connectivity/ConsoleLine.h"

#include <cstdio>
#include <thread>

namespace gantrel::connectivity::uart2can {

namespace {

void printLine(const char* prefix, std::span<const std::uint8_t> body)
{
    ConsoleLine::message() << prefix << CANif::byteArray2Hex(body);
}

std::uint8_t xorOf(std::span<const std::uint8_t> bytes)
{
    std::uint8_t x = 0;
    for (const std::uint8_t b : bytes)
        x ^= b;
    return x;
}

constexpr std::uint8_t kEchoFrame[] = {0xF0, 0x03, 0x01, 0x02, 0x03, 0x04, 0x07, 0xF1};

} // namespace

UART2CAN::UART2CAN(std::shared_ptr<SerialDevice> device) : UART2CAN(std::move(device), Timings{}) {}

UART2CAN::UART2CAN(std::shared_ptr<SerialDevice> device, Timings timings)
    : EscapedSerialBridge(std::move(device), timings.sendSpacing, "UART2CAN", ConsoleLine::Kind::Message,
                          timings.reportPeriod)
    , m_timings(timings)
{
    connect();
}

UART2CAN::~UART2CAN()
{
    disconnect();
}

bool UART2CAN::test()
{
    if (!isConnected())
        return false;
    for (int attempt = 0; attempt < m_timings.echoAttempts; ++attempt) {
        m_echo.arm(); // an answer that beats the wait is kept
        if (!device()->writeBytes(std::span<const std::uint8_t>(kEchoFrame)))
            return false;
        if (m_echo.awaitResult(m_timings.echoTimeout).value_or(false))
            return true;
    }
    return false;
}

std::size_t UART2CAN::encode(const CANMessage& message, std::span<std::uint8_t> out) noexcept
{
    std::uint8_t body[CANMessage::kMaxDataLength + 5];
    const auto data = message.getData();
    const auto id = static_cast<std::uint32_t>(message.getId());
    if (id > kMaxBridgeId || out.size() < kMaxSerialFrame)
        return 0;
    body[0] = static_cast<std::uint8_t>(TYPE::CAN_SEND);
    body[1] = static_cast<std::uint8_t>(id & 0xFF);
    body[2] = static_cast<std::uint8_t>((id >> 8) & 0xFF);
    body[3] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), body + 4);
    const std::size_t n = data.size() + 4;
    body[n] = xorOf(std::span<const std::uint8_t>(body, n));
    return EscapedFrameReceiver::frame(std::span<const std::uint8_t>(body, n + 1), out);
}

bool UART2CAN::writeImpl(const CANMessage& message)
{
    if (!isConnected())
        return false;
    std::uint8_t frame[kMaxSerialFrame];
    const std::size_t length = encode(message, frame);
    if (length == 0)
        return false; // an id or length the bridge cannot carry
    return writeFrame(std::span<const std::uint8_t>(frame, length), message);
}

std::string UART2CAN::toString() const
{
    return "Display: " + serialNumber();
}

void UART2CAN::parseData(std::span<const std::uint8_t> body)
{
    const std::size_t n = body.size();
    if (n == 0)
        return;
    if (xorOf(body.first(n - 1)) != body[n - 1]) {
        badFrames().note("BAD CRC: ", body);
        return;
    }
    switch (static_cast<TYPE>(body[0])) {
    case TYPE::CAN_REC: {
        // Type, id, length and check take five bytes; the data must fit a frame.
        if (n < 5 || n - 5 > CANMessage::kMaxDataLength) {
            badFrames().note("UART2CAN BAD FRAME LENGTH: ", body);
            return;
        }
        const std::int32_t id = body[1] | (body[2] << 8);
        dispatch(CANMessage(id, body.subspan(4, n - 5)));
        return;
    }
    case TYPE::ECHO_RES:
        m_echo.release(true);
        return;
    case TYPE::STATUS:
        printLine("UART2CAN STATUS FRAME: ", body);
        return;
    default:
        badFrames().note("UNKNOWN FRAME: ", body);
        return;
    }
}

QByteArray UART2CAN::escape(const QByteArray& body)
{
    QByteArray out(2 * body.size(), '\0');
    const std::size_t n = EscapedFrameReceiver::escape(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.constData()),
                                      static_cast<std::size_t>(body.size())),
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::size_t>(out.size())));
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

} // namespace gantrel::connectivity::uart2can
