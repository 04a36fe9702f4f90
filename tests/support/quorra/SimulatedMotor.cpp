/*
 * Plays a motor on the bus in two halves: an inner SimulatedQuorraModule holds the parameter table
 * and its options, and the motor itself listens to the same interface to record what testers send.
 * The constructor and the set methods fill the table, mostly through setTyped, which turns a typed
 * value into raw pieces. receiveCANMessage decodes parameter requests and test frames into two
 * lists with their arrival times. Those lists are guarded by m_mutex and read back as copies, so a
 * test can inspect them while frames still arrive.
 */
#include "support/quorra/SimulatedMotor.h"

#include "connectivity/CANif.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/motor/GearHubType.h"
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
    // Must agree with the DEVICE_TYPE value the constructor puts in the table; nothing else ties
    // the two together.
    m.typeCode = 0; // MOTOR_G4
    m.status = o.status;
    m.heartBeatPeriod = o.heartBeatPeriod;
    m.challengePeriod = o.challengePeriod;
    m.hwVersionId = MotorParameter::HARDWARE_VERSION.getParams()[0]->getId();
    return m;
}

// Reads two little-endian bytes at an offset: FF FF gives -1 when signed and 65535 when not. A
// payload too short for both bytes gives 0, so a truncated test frame is still recorded, with
// zeros, and can't be told from one that carried zeros.
std::int32_t le16(std::span<const std::uint8_t> p, std::size_t at, bool isSigned)
{
    if (p.size() < at + 2)
        return 0;
    const auto v = static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
    return isSigned ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
}

} // namespace

// m_end takes its copy of the pointer before the module's initializer moves it away, which relies
// on m_end being declared before m_module.
SimulatedMotor::SimulatedMotor(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(end), m_module(std::move(end), moduleOptions(options))
{
    // Its type and firmware as parameters, as its heart-beat tells them (type MOTOR_G4).
    const auto set = [this](const gantrel::quorra::parameters::Param *piece, std::int64_t value) {
        // Writes one raw piece under its own id and mask. The firmware version spans two pieces,
        // low half first: 0x01020304 is stored as 0x0304 and then 0x0102.
        m_module.setValue(piece->getId(), std::string(piece->getValueMask()), {value});
    };
    set(MotorParameter::DEVICE_TYPE.getParams()[0], 0);
    set(MotorParameter::FW_VERSION.getParams()[0], options.fwVersion & 0xFFFF);
    set(MotorParameter::FW_VERSION.getParams()[1], (options.fwVersion >> 16) & 0xFFFF);
    // Names no ids here; the switch in receiveCANMessage picks the frames worth recording.
    m_end->addMessageListener(this, {});
}

SimulatedMotor::SimulatedMotor(std::shared_ptr<connectivity::CANif> end) : SimulatedMotor(std::move(end), Options{}) {}

// The listener must be gone before the members are destroyed, because receiveCANMessage locks
// m_mutex and appends to the record lists.
SimulatedMotor::~SimulatedMotor()
{
    m_module.stop();
    m_end->removeMessageListener(this, {});
}

void SimulatedMotor::start()
{
    m_module.start();
}
void SimulatedMotor::stop()
{
    m_module.stop();
}

// Lets the Writer split and scale the value, then copies each resulting piece into the module's
// table. One parameter may fill several ids, so callers needn't know how it is laid out.
void SimulatedMotor::setTyped(const gantrel::quorra::parameters::WritableParameter &parameter, const Value &value)
{
    gantrel::quorra::parameters::Writer writer;
    writer.add(parameter, value);
    for (const auto &[piece, values] : *writer.pieces(parameter))
        m_module.setValue(piece->getId(), std::string(piece->getValueMask()),
                          std::vector<std::int64_t>(values.begin(), values.end()));
}

// Only the serial number and the two variables come from the caller; the rest is a fixed set that
// tests can compare against. Wheel circumference and maximum speed start equal to their OEM
// counterparts.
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
    // These two pieces go into the table raw, without passing through setTyped.
    m_module.setValue(MotorParameter::BL_FW_VERSION.getParams()[0]->getId(), "H", {0x0100});
    m_module.setValue(MotorParameter::BL_FW_VERSION.getParams()[1]->getId(), "H", {0x0001});
    setTyped(MotorParameter::ODOMETER, Value{123.4});
    setTyped(MotorParameter::ENABLE_OVERRUN, Value{false});
    setTyped(MotorParameter::FIELD_WEAKENING_RPM_COMMAND_MODE, Value{std::int32_t{0}});
}

void SimulatedMotor::setRidingConfiguration()
{
    using P = MotorParameter;
    const auto i32 = [](std::int32_t v) { return Value{v}; };
    setTyped(P::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT, i32(5));
    setTyped(P::MAX_MOTOR_RPM_NO_SPEED_SENSOR, i32(4000));
    for (const auto *flag : {&P::BATTERY_INSTALLED, &P::LIGHT_INSTALLED})
        setTyped(*flag, Value{true});
    for (const auto *flag : {&P::LIGHT_DEFAULT_ON, &P::ENABLE_DIGITAL_LOCK})
        setTyped(*flag, Value{false});
    const std::pair<const gantrel::quorra::parameters::WritableParameter *, std::int32_t> modes[] = {
        {&P::MAX_POWER_AUVEL, 150},
        {&P::MAX_POWER_MERREN, 250},
        {&P::MAX_POWER_BRAXO, 340},
        {&P::RAMP_UP_AUVEL, 20},
        {&P::RAMP_UP_MERREN, 40},
        {&P::RAMP_UP_BRAXO, 70},
        {&P::SUPPORT_RELATION_WATT_AUVEL, 140},
        {&P::SUPPORT_RELATION_WATT_MERREN, 220},
        {&P::SUPPORT_RELATION_WATT_BRAXO, 300}};
    for (const auto &[parameter, value] : modes)
        setTyped(*parameter, i32(value));
    setTyped(P::CHAIN_RING_MAX_GEAR, i32(38));
    setTyped(P::CHAIN_RING_MIN_GEAR, i32(0));
    setTyped(P::CASSETTE_MAX_GEAR, i32(42));
    setTyped(P::CASSETTE_MIN_GEAR, i32(11));
    setTyped(P::HUB_TYPE, Value{gantrel::quorra::parameters::EnumValue::of(gantrel::quorra::motor::GearHubType::NONE)});
    setTyped(P::HUB_MAX_GEAR_RATIO, Value{0.0});
    setTyped(P::HUB_MIN_GEAR_RATIO, Value{0.0});
    // The ratios follow from the gears set above: 38 / 11 is about 3.455 and 38 / 42 about 0.905.
    // Change them together with the chain ring or the cassette.
    setTyped(P::BIKE_MAX_GEAR_RATIO, Value{3.455});
    setTyped(P::BIKE_MIN_GEAR_RATIO, Value{0.905});
}

// Returns false without writing when the interface is not connected, otherwise what the write
// reports.
bool SimulatedMotor::sendFrame(CANID entry, std::vector<std::uint8_t> payload)
{
    return m_end->isConnected() && m_end->writeImpl(connectivity::CANMessage(QorCANMessage::idOf(entry), payload));
}

void SimulatedMotor::receiveCANMessage(const connectivity::CANMessage &message)
{
    const QorCANMessage qor(message);
    if (!qor.valid())
        return;
    auto payload = qor.payload();
    // On a secured frame at most the first four bytes count: two for the id and up to two of
    // value. Whatever follows is kept out of the recorded values.
    if (qor.securityLevel() > 0)
        payload = payload.first(std::min<std::size_t>(payload.size(), 4));
    // Taken before the lock, so waiting for a reader of the lists doesn't shift the recorded
    // arrival time.
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    switch (qor.canId()) {
    case CANID::MotorParCmdReq:
    case CANID::MotorParCmdReq_auth:
        // The low 15 bits of the first two bytes are the id and the top bit is a flag kept
        // separately: 34 92 gives id 0x1234 with the flag set. Shorter payloads carry no full id
        // and are dropped; exactly two bytes record an empty value list.
        if (payload.size() >= 2)
            m_requests.push_back({payload[0] + 256u * (payload[1] & 0x7Fu), (payload[1] & 0x80u) != 0,
                                  std::vector<std::uint8_t>(payload.begin() + 2, payload.end()), now});
        break;
    case CANID::MotorFCT_ParCmdReq:
        // Decoded like the requests above; the extra true marks the channel it came in on.
        if (payload.size() >= 2)
            m_requests.push_back({payload[0] + 256u * (payload[1] & 0x7Fu), (payload[1] & 0x80u) != 0,
                                  std::vector<std::uint8_t>(payload.begin() + 2, payload.end()), now, true});
        break;
    case CANID::MotorTestCtrl_auth:
        m_testFrames.push_back({true, le16(payload, 0, false), le16(payload, 2, false), now});
        break;
    case CANID::MotorTestVal_auth:
        // Both values are signed here, unlike those of the control frame, so 9C FF is recorded as
        // -100.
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
    // Works on the copy from requests(), which does the locking, so this method takes no lock of
    // its own. The order of arrival is kept.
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

// Empties both lists under one lock, so no reader sees just one of them cleared. The parameter
// table keeps its values.
void SimulatedMotor::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_testFrames.clear();
}

} // namespace gantrel::test::quorra
