#include "support/quorra/SimulatedMotor.h"

#include "connectivity/CANif.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Writer.h"

namespace gantrel::test::quorra {

using gantrel::quorra::QorCANMessage;
using gantrel::quorra::motor::parameters::MotorParameter;
using gantrel::quorra::parameters::Value;

namespace {

SimulatedQuorraModule::Options moduleOptions(const SimulatedMotor::Options &o)
{
    SimulatedQuorraModule::Options m;
    m.role = gantrel::quorra::DeviceRole::MOTOR;
    m.heartBeatId = QorCANMessage::CANID::MotorHeartbeat;
    m.fwVersion = o.fwVersion;
    m.typeCode = 0; // MOTOR_G4
    m.status = o.status;
    m.heartBeatPeriod = o.heartBeatPeriod;
    m.challengePeriod = o.challengePeriod;
    return m;
}

std::int32_t le16(std::span<const std::uint8_t> p, std::size_t at, bool isSigned)
{
    if (p.size() < at + 2)
        return 0;
    const auto v = static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
    return isSigned ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
}

} // namespace

SimulatedMotor::SimulatedMotor(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(end), m_module(std::move(end), moduleOptions(options))
{
    m_end->addMessageListener(this, {});
}

SimulatedMotor::SimulatedMotor(std::shared_ptr<connectivity::CANif> end) : SimulatedMotor(std::move(end), Options{}) {}

SimulatedMotor::~SimulatedMotor()
{
    m_module.stop();
    m_end->removeMessageListener(this, {});
}

void SimulatedMotor::start() { m_module.start(); }
void SimulatedMotor::stop() { m_module.stop(); }

void SimulatedMotor::setTyped(const gantrel::quorra::parameters::WritableParameter &parameter, const Value &value)
{
    gantrel::quorra::parameters::Writer writer;
    writer.add(parameter, value);
    for (const auto &[piece, values] : *writer.pieces(parameter))
        m_module.setValue(piece->getId(), std::string(piece->getValueMask()),
                          std::vector<std::int64_t>(values.begin(), values.end()));
}

void SimulatedMotor::setProductionData(const QString &serialNumber, std::int32_t gantrelVar1, std::int32_t gantrelVar2)
{
    setTyped(MotorParameter::SERIAL_NUMBER, Value{serialNumber});
    setTyped(MotorParameter::PRODUCTION_DATE, Value{gantrel::quorra::parameters::Date{1600000000000}});
    setTyped(MotorParameter::PRODUCTION_FACILITY, Value{std::int32_t{1}});
    setTyped(MotorParameter::HARDWARE_VERSION, Value{std::int32_t{3}});
    setTyped(MotorParameter::ENABLE_IOT, Value{true});
    setTyped(MotorParameter::ENABLE_GEAR_SENSOR, Value{false});
    setTyped(MotorParameter::GANTREL_VAR_1, Value{gantrelVar1});
    setTyped(MotorParameter::GANTREL_VAR_2, Value{gantrelVar2});
    setTyped(MotorParameter::OEM_SERIAL_NUMBER, Value{std::int64_t{0x20000001}});
    setTyped(MotorParameter::WHEEL_CIRCUMFERENCE, Value{std::int32_t{2300}});
    setTyped(MotorParameter::WHEEL_CIRCUMFERENCE_OEM, Value{std::int32_t{2300}});
    setTyped(MotorParameter::BIKE_MAX_SPEED, Value{25.0});
    setTyped(MotorParameter::BIKE_MAX_SPEED_OEM, Value{25.0});
    m_module.setValue(MotorParameter::BL_FW_VERSION.getParams()[0]->getId(), "H", {0x0100});
    m_module.setValue(MotorParameter::BL_FW_VERSION.getParams()[1]->getId(), "H", {0x0001});
    setTyped(MotorParameter::ODOMETER, Value{123.4});
    setTyped(MotorParameter::ENABLE_OVERRUN, Value{false});
    setTyped(MotorParameter::FIELD_WEAKENING_RPM_COMMAND_MODE, Value{std::int32_t{0}});
}

bool SimulatedMotor::sendFrame(CANID entry, std::vector<std::uint8_t> payload)
{
    return m_end->isConnected()
           && m_end->writeImpl(connectivity::CANMessage(QorCANMessage::idOf(entry), payload));
}

void SimulatedMotor::receiveCANMessage(const connectivity::CANMessage &message)
{
    const QorCANMessage qor(message);
    if (!qor.valid())
        return;
    auto payload = qor.payload();
    if (qor.securityLevel() > 0)
        payload = payload.first(std::min<std::size_t>(payload.size(), 4));
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    switch (qor.canId()) {
    case CANID::MotorParCmdReq:
    case CANID::MotorParCmdReq_auth:
        if (payload.size() >= 2)
            m_requests.push_back({payload[0] + 256u * (payload[1] & 0x7Fu), (payload[1] & 0x80u) != 0,
                                  std::vector<std::uint8_t>(payload.begin() + 2, payload.end()), now});
        break;
    case CANID::MotorFCT_ParCmdReq:
        if (payload.size() >= 2)
            m_requests.push_back({payload[0] + 256u * (payload[1] & 0x7Fu), (payload[1] & 0x80u) != 0,
                                  std::vector<std::uint8_t>(payload.begin() + 2, payload.end()), now, true});
        break;
    case CANID::MotorTestCtrl_auth:
        m_testFrames.push_back({true, le16(payload, 0, false), le16(payload, 2, false), now});
        break;
    case CANID::MotorTestVal_auth:
        m_testFrames.push_back({false, le16(payload, 0, true), le16(payload, 2, true), now});
        break;
    default:
        break;
    }
}

std::vector<SimulatedMotor::Request> SimulatedMotor::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<SimulatedMotor::Request> SimulatedMotor::requestsFor(std::uint32_t id) const
{
    std::vector<Request> out;
    for (const Request &r : requests())
        if (r.id == id)
            out.push_back(r);
    return out;
}

std::vector<SimulatedMotor::TestFrame> SimulatedMotor::testFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_testFrames;
}

void SimulatedMotor::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_testFrames.clear();
}

} // namespace gantrel::test::quorra
