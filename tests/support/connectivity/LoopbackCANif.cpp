#include "support/connectivity/LoopbackCANif.h"

namespace gantrel::test {

using connectivity::CANMessage;

LoopbackCANif::LoopbackCANif(std::shared_ptr<LoopbackBus> bus, Options options)
    : CANif(options.dispatcherThreads), m_bus(std::move(bus)), m_type(options.type), m_config(options.config)
{
    m_bus->join(this);
}

LoopbackCANif::LoopbackCANif(std::shared_ptr<LoopbackBus> bus) : LoopbackCANif(std::move(bus), Options{}) {}

LoopbackCANif::~LoopbackCANif()
{
    m_bus->leave(this);
}

std::pair<std::shared_ptr<LoopbackCANif>, std::shared_ptr<LoopbackCANif>> LoopbackCANif::createPair(Options options)
{
    auto bus = LoopbackBus::create();
    return {std::make_shared<LoopbackCANif>(bus, options), std::make_shared<LoopbackCANif>(bus, options)};
}

std::pair<std::shared_ptr<LoopbackCANif>, std::shared_ptr<LoopbackCANif>> LoopbackCANif::createPair()
{
    return createPair(Options{});
}

bool LoopbackCANif::writeImpl(const CANMessage& message)
{
    if (!m_connected.load())
        return false;
    WriteOutcome outcome = WriteOutcome::Deliver;
    {
        std::lock_guard lock(m_mutex);
        if (m_filter)
            outcome = m_filter(message);
        if (outcome != WriteOutcome::Refuse && m_recording.load()) {
            m_written.push_back(message);
            m_writtenAt.push_back(std::chrono::steady_clock::now());
        }
    }
    if (outcome == WriteOutcome::Refuse)
        return false;
    dispatchOutgoing(message);
    if (outcome == WriteOutcome::Deliver)
        m_bus->transmit(this, message);
    return true;
}

bool LoopbackCANif::disconnect()
{
    m_connected.store(false);
    return true;
}

bool LoopbackCANif::supportsConfig(connectivity::CanConfig config) const
{
    return config != connectivity::CanConfig::NOT_DEFINED;
}

void LoopbackCANif::setWriteFilter(WriteFilter filter)
{
    std::lock_guard lock(m_mutex);
    m_filter = std::move(filter);
}

std::vector<CANMessage> LoopbackCANif::writtenFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::vector<std::chrono::steady_clock::time_point> LoopbackCANif::writeTimes() const
{
    std::lock_guard lock(m_mutex);
    return m_writtenAt;
}

void LoopbackCANif::receiveFromBus(const CANMessage& message)
{
    if (m_connected.load())
        dispatch(message);
}

} // namespace gantrel::test
