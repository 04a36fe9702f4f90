#include "connectivity/usbtin/USBTin.h"

#include "connectivity/ConsoleLine.h"

#include "connectivity/usbtin/USBTinError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace gantrel::connectivity::usbtin {

namespace {

constexpr char CR = '\r';
constexpr char BELL = 0x07;

struct Preset
{
    int bitRate;
    char digit;
};

constexpr Preset kPresets[] = {{10000, '0'},  {20000, '1'},  {50000, '2'},  {100000, '3'}, {125000, '4'},
                               {250000, '5'}, {500000, '6'}, {800000, '7'}, {1000000, '8'}};

// Bit-timing register pairs for bit lengths of 11 to 23 time quanta.
constexpr std::uint16_t kTimingPairs[] = {0x9203, 0x9303, 0x9B03, 0x9B04, 0x9C04, 0xA404, 0xA405,
                                          0xAC05, 0xAC06, 0xAD06, 0xB506, 0xB507, 0xBD07};
constexpr int kFirstQuanta = 11;
constexpr int kClock = 24000000;

} // namespace

USBTin::USBTin(std::shared_ptr<SerialDevice> device) : USBTin(std::move(device), Timings{}) {}

USBTin::USBTin(std::shared_ptr<SerialDevice> device, Timings timings)
    : m_timings(timings)
    , m_device(std::move(device))
    , m_badLines("USBTin", "line", ConsoleLine::Kind::Error, BadInputReport::Form::Text, m_timings.reportPeriod)
    , m_pacer(m_timings.sendSpacing)
{
    connect();
}

USBTin::~USBTin()
{
    disconnect();
}

bool USBTin::connect()
{
    if (!m_device || !m_device->isConnected())
        return true;
    try {
        if (!m_attached.exchange(true))
            m_device->addObserver(this);
        SerialDevice::LineSettings settings;
        settings.baudRate = kSerialBaudRate;
        if (!m_device->configure(settings))
            throw USBTinError(m_device->getSystemPortName().toStdString() + " cannot set the line settings");
        const auto write = [&](const char* text) {
            if (!m_device->writeBytes(QByteArray(text)))
                throw USBTinError(m_device->getSystemPortName().toStdString() + " write failed");
        };
        write("\rC\r");
        std::this_thread::sleep_for(m_timings.resetPause);
        write("C\r");
        std::this_thread::sleep_for(m_timings.resetPause);
        std::array<std::uint8_t, 100> discard{};
        (void)m_device->readBytes(discard, m_timings.responseTimeout);
        transmit("v");
        transmit("V");
        transmit("W2D00");
        openCANChannel(kDefaultBitRate, OpenMode::ACTIVE);
        return true;
    } catch (const std::exception& e) {
        ConsoleLine::error() << "USBTin: set-up failed: " << e.what();
        m_setUpFailed.store(true);
        disconnect();
        return false;
    }
}

USBTin::BitRateCommand USBTin::bitRateCommand(int bitRate)
{
    for (const Preset& p : kPresets)
        if (p.bitRate == bitRate)
            return {std::string("S") + p.digit, true, bitRate};

    const int desired = bitRate > 0 ? kClock / bitRate : kClock;
    int bestQuanta = kFirstQuanta;
    int bestPrescaler = 0;
    int bestDeviation = 0;
    for (int x = kFirstQuanta; x <= 23; ++x) {
        int p = (10 * desired) / x;
        const int m = p % 20;
        if (m >= 10)
            p += 20;
        p -= m;
        p /= 10;
        p = std::clamp(p, 2, 128);
        const int deviation = std::abs(desired - x * p);
        if (x == kFirstQuanta || deviation <= bestDeviation) {
            bestDeviation = deviation;
            bestQuanta = x;
            bestPrescaler = p / 2 - 1;
        }
    }
    char command[16];
    std::snprintf(command, sizeof command, "s%02x%04x", (bestPrescaler | 0xC0) & 0xFF,
                  kTimingPairs[bestQuanta - kFirstQuanta]);
    return {command, false, kClock / ((bestPrescaler + 1) * 2) / bestQuanta};
}

std::string USBTin::openCommand(OpenMode mode)
{
    switch (mode) {
    case OpenMode::LISTEN_ONLY:
        return "L";
    case OpenMode::LOOPBACK:
        return "l";
    case OpenMode::ACTIVE:
        break;
    }
    return "O";
}

void USBTin::openCANChannel(int bitRate, OpenMode mode)
{
    const BitRateCommand rate = bitRateCommand(bitRate);
    transmit(rate.command);
    if (!rate.preset) {
        ConsoleLine::message() << "No preset for given baudrate " << bitRate << ". Set baudrate to "
                               << rate.actualBitRate;
    }
    transmit(openCommand(mode));
}

void USBTin::closeCANChannel()
{
    if (m_device)
        (void)m_device->writeBytes(QByteArray("C\r"));
}

std::string USBTin::transmit(const std::string& command)
{
    if (!m_device || !m_device->writeBytes(QByteArray::fromStdString(command + CR)))
        throw USBTinError((m_device ? m_device->getSystemPortName().toStdString() : std::string("USBTin"))
                          + " write failed");
    return readResponse();
}

std::string USBTin::readResponse()
{
    std::array<std::uint8_t, 100> buffer{};
    const std::size_t n = m_device->readBytes(buffer, m_timings.responseTimeout);
    std::string answer;
    for (std::size_t i = 0; i < n && buffer[i] != CR; ++i) {
        if (buffer[i] == BELL)
            throw USBTinError(m_device->getSystemPortName().toStdString() + " transmit BELL signal");
        answer.push_back(static_cast<char>(buffer[i]));
    }
    return answer;
}

bool USBTin::writeImpl(const CANMessage& message)
{
    if (!isConnected() || message.getLength() > 8)
        return false;
    std::array<char, CANMessage::kMaxSlcanLength + 1> line{};
    std::size_t n = message.writeSlcan(line);
    line[n++] = CR;
    return m_pacer.paced([&] {
        if (!m_device->writeBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(line.data()), n)))
            return false;
        dispatchOutgoing(CANMessage(message.getId(), message.getData()));
        return true;
    });
}

bool USBTin::disconnect()
{
    if (m_device && m_device->isConnected())
        closeCANChannel();
    if (m_device) {
        m_attached.store(false);
        // Also when a loss notice detached us already: removeObserver returns once a notice
        // still running on the device's thread (perhaps the one that called this) has ended,
        // so nothing there uses this object or its device pointer any more.
        m_device->removeObserver(this);
    }
    m_badLines.flush(); // nothing is received any more: what was counted goes out now
    return true;
}

bool USBTin::isConnected() const
{
    return m_device && m_device->isConnected() && !m_setUpFailed.load();
}

void USBTin::handleData(std::span<const std::uint8_t> chunk)
{
    const auto now = BadInputReport::Clock::now();
    for (const std::uint8_t byte : chunk) {
        if (byte != static_cast<std::uint8_t>(CR)) {
            if (m_lineLength == m_line.size()) {
                // Longer than any SLCAN line: drop it and start again after the next CR.
                m_lineOverflow = true;
                m_lineLength = 0;
            }
            if (!m_lineOverflow)
                m_line[m_lineLength++] = static_cast<char>(byte);
            continue;
        }
        const bool dropped = m_lineOverflow;
        m_lineOverflow = false;
        if (m_lineLength == 0) {
            static_assert(kLineCapacity == 1000, "the line below names the capacity");
            if (dropped)
                m_badLines.note("USBTin: line longer than 1000 bytes dropped", {}, now);
            continue;
        }
        const std::string_view line(m_line.data(), m_lineLength);
        m_lineLength = 0;
        const char type = line.front();
        if (type != 't' && type != 'T' && type != 'r' && type != 'R')
            continue; // a command's answer
        if (const auto frame = CANMessage::fromSlcan(line))
            dispatch(*frame);
        else
            m_badLines.note(
                "USBTin: malformed frame line dropped: ",
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()), now);
    }
    m_badLines.tick(now);
}

void USBTin::handleState(bool connected)
{
    if (!connected)
        disconnect();
}

} // namespace gantrel::connectivity::usbtin
