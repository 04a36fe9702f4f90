#include "support/quorra/SimulatedDisplay.h"

#include "connectivity/CANif.h"
#include "quorra/display/parameters/DisplayParameter.h"

#include <algorithm>

namespace gantrel::test::quorra {

using gantrel::quorra::DeviceRole;
using gantrel::quorra::QorCANMessage;

namespace {

SimulatedQuorraModule::Options moduleOptions(const SimulatedDisplay::Options &o)
{
    SimulatedQuorraModule::Options m;
    m.role = DeviceRole::DISPLAY;
    m.heartBeatId = QorCANMessage::CANID::DispHeartbeat;
    m.fwVersion = o.fwVersion;
    m.hwVersion = o.hwVersion;
    m.typeCode = o.typeCode;
    m.status = o.status;
    m.heartBeatPeriod = o.heartBeatPeriod;
    m.challengePeriod = std::chrono::milliseconds(0);
    m.hwVersionId = 0x12; // DispHWVer
    return m;
}

} // namespace

SimulatedDisplay::SimulatedDisplay(std::shared_ptr<connectivity::CANif> end, Options o)
    : m_end(end)
    , m_module(std::move(end), moduleOptions(o))
    , m_wiring(gantrel::quorra::QuorraModule::wiringOf(DeviceRole::DISPLAY))
{
    m_module.setValue(0x04, "H", {o.serialRunning & 0xFFFF});          // SerNumLSB
    m_module.setValue(0x05, "H", {o.serialRunning >> 16});             // SerNumMSB
    m_module.setValue(0x10, "H", {o.serialDatePlaceArticle & 0xFFFF}); // SNDatePlaceArticleLSB
    m_module.setValue(0x11, "H", {o.serialDatePlaceArticle >> 16});    // SNDatePlaceArticleMSB
    m_module.setValue(0x0F, "H", {o.controlType});                     // ControlType
    m_module.setValue(0x2D, "H", {o.controlMapping});                  // ControlMapping
    m_module.setValue(0x12, "B", {o.hwVersion});                       // DispHWVer
    m_module.setValue(0x26, "H", {o.pcbSerial1});                      // DispPcbSerial1
    // The event-log erase is acknowledged; the memory it erases is the event log's (SimulatedEventLog).
    m_module.setValue(0x2F, "H", {0}); // EventLogErase
    // Its type and firmware as parameters, as its heart-beat tells them.
    using DP = gantrel::quorra::display::parameters::DisplayParameter;
    const auto set = [this](const gantrel::quorra::parameters::Param *piece, std::int64_t value) {
        m_module.setValue(piece->getId(), std::string(piece->getValueMask()), {value});
    };
    set(DP::DEVICE_TYPE.getParams()[0], o.typeCode);
    set(DP::FW_VERSION.getParams()[0], o.fwVersion & 0xFFFF);
    set(DP::FW_VERSION.getParams()[1], (o.fwVersion >> 16) & 0xFFFF);
    m_end->addMessageListener(this, {});
}

SimulatedDisplay::SimulatedDisplay(std::shared_ptr<connectivity::CANif> end)
    : SimulatedDisplay(std::move(end), Options{})
{
}

SimulatedDisplay::~SimulatedDisplay()
{
    m_module.stop();
    m_end->removeMessageListener(this, {});
}

void SimulatedDisplay::start()
{
    m_module.start();
}
void SimulatedDisplay::stop()
{
    m_module.stop();
}

bool SimulatedDisplay::sendFrame(CANID entry, std::vector<std::uint8_t> payload)
{
    return m_end->isConnected() && m_end->writeImpl(connectivity::CANMessage(QorCANMessage::idOf(entry), payload));
}

void SimulatedDisplay::receiveCANMessage(const connectivity::CANMessage &message)
{
    const QorCANMessage qor(message);
    if (!qor.valid() || (qor.canId() != m_wiring.req && qor.canId() != m_wiring.reqAuth))
        return;
    Request r;
    auto payload = qor.payload();
    r.authenticated = qor.securityLevel() > 0;
    if (r.authenticated)
        payload = payload.first(std::min<std::size_t>(payload.size(), 4));
    if (payload.size() < 2)
        return;
    r.id = payload[0] + 256u * (payload[1] & 0x7Fu);
    r.write = (payload[1] & 0x80u) != 0;
    r.data.assign(payload.begin() + 2, payload.end());
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(r));
}

std::vector<SimulatedDisplay::Request> SimulatedDisplay::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<SimulatedDisplay::Request> SimulatedDisplay::requestsFor(std::uint32_t id) const
{
    std::vector<Request> out;
    for (const Request &r : requests())
        if (r.id == id)
            out.push_back(r);
    return out;
}

void SimulatedDisplay::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

} // namespace gantrel::test::quorra
