#include "support/quorra/SimulatedBattery.h"

#include "connectivity/CANif.h"

#include <algorithm>

namespace gantrel::test::quorra {

using gantrel::quorra::DeviceRole;
using gantrel::quorra::QorCANMessage;

namespace {

SimulatedQuorraModule::Options moduleOptions(const SimulatedBattery::Options &o, DeviceRole role,
                                             QorCANMessage::CANID heartBeatId)
{
    SimulatedQuorraModule::Options m;
    m.role = role;
    m.heartBeatId = heartBeatId;
    m.fwVersion = o.fwVersion;
    m.typeCode = o.typeCode;
    m.status = o.status;
    m.heartBeatPeriod = o.heartBeatPeriod;
    m.challengePeriod = std::chrono::milliseconds(0);
    return m;
}

} // namespace

SimulatedBattery::SimulatedBattery(std::shared_ptr<connectivity::CANif> end, Options options, DeviceRole role,
                                   CANID heartBeatId)
    : m_end(end)
    , m_module(std::move(end), moduleOptions(options, role, heartBeatId))
    , m_wiring(gantrel::quorra::QuorraModule::wiringOf(role))
    , m_heartBeatCanId(QorCANMessage::idOf(heartBeatId))
{
    setSerialNumber({});
    setLock(false);
    m_module.setValue(3, "H", {30}); // DeepSleepTimeout
    m_end->addMessageListener(this, {});
}

SimulatedBattery::SimulatedBattery(std::shared_ptr<connectivity::CANif> end, Options options)
    : SimulatedBattery(std::move(end), options, DeviceRole::BATTERY, CANID::BattHeartbeat)
{
}

SimulatedBattery::SimulatedBattery(std::shared_ptr<connectivity::CANif> end)
    : SimulatedBattery(std::move(end), Options{})
{
}

SimulatedBattery::~SimulatedBattery()
{
    m_module.stop();
    m_end->removeMessageListener(this, {});
}

void SimulatedBattery::start()
{
    m_module.start();
}
void SimulatedBattery::stop()
{
    m_module.stop();
}

void SimulatedBattery::setSerialNumber(const SerialNumber &s)
{
    m_module.setValue(5, "BB", {s.year, static_cast<unsigned char>(s.monthLetter)});
    m_module.setValue(6, "BB",
                      {static_cast<unsigned char>(s.cellOrigin[0]), static_cast<unsigned char>(s.cellOrigin[1])});
    m_module.setValue(13, "H", {s.article});
    m_module.setValue(14, "H", {static_cast<std::int64_t>(s.ongoing & 0xFFFF)});
    m_module.setValue(15, "H", {static_cast<std::int64_t>(s.ongoing >> 16)});
}

void SimulatedBattery::setLock(bool locked)
{
    m_module.setValue(4, "H", {locked ? 1 : 0});
}

bool SimulatedBattery::sendFrame(CANID entry, std::vector<std::uint8_t> payload)
{
    return m_end->isConnected() && m_end->writeImpl(connectivity::CANMessage(QorCANMessage::idOf(entry), payload));
}

void SimulatedBattery::receiveCANMessage(const connectivity::CANMessage &message)
{
    if (message.getId() == m_heartBeatCanId)
        return; // its own heart-beats
    Heard h;
    h.canId = message.getId();
    h.at = std::chrono::steady_clock::now();
    const auto raw = message.getData();
    const QorCANMessage qor(message);
    const bool isRequest = qor.valid() && (qor.canId() == m_wiring.req || qor.canId() == m_wiring.reqAuth)
                           && m_wiring.req != CANID::NOT_QUORRA;
    if (isRequest) {
        auto payload = qor.payload();
        h.authenticated = qor.securityLevel() > 0;
        if (h.authenticated)
            payload = payload.first(std::min<std::size_t>(payload.size(), 4));
        if (payload.size() < 2)
            return;
        h.request = true;
        h.id = payload[0] + 256u * (payload[1] & 0x7Fu);
        h.write = (payload[1] & 0x80u) != 0;
        h.data.assign(payload.begin() + 2, payload.end());
    } else {
        // Answers of the module itself are not the tool's frames.
        if (qor.valid() && (qor.canId() == m_wiring.resp || qor.canId() == m_wiring.respAuth))
            return;
        h.data.assign(raw.begin(), raw.end());
    }
    std::lock_guard lock(m_mutex);
    m_heard.push_back(std::move(h));
}

std::vector<SimulatedBattery::Heard> SimulatedBattery::heard() const
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

std::vector<SimulatedBattery::Heard> SimulatedBattery::requestsFor(std::uint32_t id) const
{
    std::vector<Heard> out;
    for (const Heard &h : heard())
        if (h.request && h.id == id)
            out.push_back(h);
    return out;
}

std::vector<SimulatedBattery::Heard> SimulatedBattery::otherFrames() const
{
    std::vector<Heard> out;
    for (const Heard &h : heard())
        if (!h.request)
            out.push_back(h);
    return out;
}

void SimulatedBattery::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_heard.clear();
}

} // namespace gantrel::test::quorra
