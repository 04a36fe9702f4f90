/*
 * Fills the value table of a SimulatedQuorraModule with a serial number and a state of charge, and
 * counts the parameter reads it hears. The setters write into the module, while receiveCANMessage
 * only counts requests, under m_mutex, so that a test may call readsOf while frames come in.
 */
#include "support/quorra/SimulatedIoT.h"

#include "connectivity/CANif.h"

namespace gantrel::test::quorra {

using gantrel::quorra::QorCANMessage;

namespace {

SimulatedQuorraModule::Options moduleOptions(const SimulatedIoT::Options &o)
{
    SimulatedQuorraModule::Options m;
    m.role = gantrel::quorra::DeviceRole::IOT;
    m.heartBeatId = QorCANMessage::CANID::IOTHeartbeat;
    m.typeCode = 5; // IOT
    m.status = o.status;
    m.heartBeatPeriod = o.heartBeatPeriod;
    m.challengePeriod = std::chrono::milliseconds(0);
    return m;
}

} // namespace

SimulatedIoT::SimulatedIoT(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(end), m_module(std::move(end), moduleOptions(options))
{
    setSerial({{{0x12, 0xAB}, {0x00, 0x01}, {0xFF, 0x10}, {0x7C, 0x00}}});
    setSoc(87);
    m_end->addMessageListener(this, {QorCANMessage::idOf(QorCANMessage::CANID::IOTParCmdReq)});
}

SimulatedIoT::SimulatedIoT(std::shared_ptr<connectivity::CANif> end) : SimulatedIoT(std::move(end), Options{}) {}

// Unregisters before the members go, since receiveCANMessage uses m_mutex and m_reads.
SimulatedIoT::~SimulatedIoT()
{
    m_module.stop();
    m_end->removeMessageListener(this, {});
}

void SimulatedIoT::setSerial(const std::array<std::array<std::uint8_t, 2>, 4> &pieces)
{
    for (std::uint32_t i = 0; i < 4; ++i)
        m_module.setValue(3 + i, "BB", {pieces[i][0], pieces[i][1]});
}

void SimulatedIoT::setSoc(int soc)
{
    m_module.setValue(7, "H", {soc});
}

int SimulatedIoT::readsOf(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_reads.find(id);
    return it == m_reads.end() ? 0 : it->second;
}

void SimulatedIoT::receiveCANMessage(const connectivity::CANMessage &message)
{
    const auto data = message.getData();
    if (data.size() < 2 || (data[1] & 0x80u) != 0)
        return;
    std::lock_guard lock(m_mutex);
    // The id is little-endian, and frames with its top bit set were skipped above: bytes 07 00
    // count as a read of id 7, the state of charge.
    ++m_reads[data[0] + 256u * data[1]];
}

} // namespace gantrel::test::quorra
