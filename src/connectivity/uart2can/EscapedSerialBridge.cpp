#include "connectivity/uart2can/EscapedSerialBridge.h"

namespace gantrel::connectivity::uart2can {

EscapedSerialBridge::EscapedSerialBridge(std::shared_ptr<SerialDevice> device, std::chrono::nanoseconds sendSpacing,
                                         const char* name, ConsoleLine::Kind badKind,
                                         std::chrono::milliseconds reportPeriod)
    : m_overlongText(std::string(name) + ": frame longer than " + std::to_string(EscapedFrameReceiver::kCapacity)
                     + " bytes dropped")
    , m_badFrames(name, "frame", badKind, BadInputReport::Form::Hex, reportPeriod)
    , m_receiver({[this](std::span<const std::uint8_t> body) { parseData(body); },
                  [this](std::span<const std::uint8_t>) { m_badFrames.note(m_overlongText.c_str(), {}); }})
    , m_device(std::move(device))
    , m_serialNumber(m_device ? m_device->getSerialNumber() : std::string())
    , m_pacer(sendSpacing)
{
}

EscapedSerialBridge::~EscapedSerialBridge()
{
    disconnect();
}

void EscapedSerialBridge::connect()
{
    if (m_device && m_device->isConnected()) {
        m_device->addObserver(this);
    }
}

bool EscapedSerialBridge::writeFrame(std::span<const std::uint8_t> frame, const CANMessage& message)
{
    return m_pacer.paced([&] {
        if (!m_device->writeBytes(frame))
            return false;
        dispatchOutgoing(CANMessage(message.getId(), message.getData()));
        return true;
    });
}

bool EscapedSerialBridge::disconnect()
{
    if (m_device) {
        // Also when a loss notice detached us already: removeObserver returns once a notice
        // still running on the device's thread (perhaps the one that called this) has ended,
        // so the receiver is no longer fed and this object is no longer in use there.
        m_device->removeObserver(this);
    }
    {
        std::lock_guard lock(m_resetMutex); // disconnect may run on two threads at once
        m_receiver.reset();
    }
    m_badFrames.flush(); // nothing is received any more: what was counted goes out now
    return true;
}

bool EscapedSerialBridge::isConnected() const
{
    return m_device && m_device->isConnected();
}

void EscapedSerialBridge::handleData(std::span<const std::uint8_t> chunk)
{
    m_receiver.feed(chunk);
    m_badFrames.tick();
}

void EscapedSerialBridge::handleState(bool connected)
{
    if (!connected)
        disconnect();
}

} // namespace gantrel::connectivity::uart2can
