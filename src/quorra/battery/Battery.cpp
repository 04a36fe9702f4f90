#include "quorra/battery/Battery.h"

#include "connectivity/CANMessage.h"
#include "connectivity/CANif.h"
#include "quorra/battery/parameters/BatteryParam.h"
#include "quorra/battery/parameters/BatteryParameter.h"

#include <array>
#include <utility>

namespace gantrel::quorra::battery {

namespace {

using parameters::BatteryParam;
using parameters::BatteryParameter;
using qp = ::gantrel::quorra::parameters::Parameters;
using ::gantrel::quorra::parameters::Value;

qp sleepTimeoutSet()
{
    ::gantrel::quorra::parameters::Writer writer;
    writer.add(BatteryParameter::DEEP_SLEEP_TIMEOUT, Value{std::int32_t{Battery::DeepSleepTimeoutValue}});
    return qp(std::move(writer));
}

// State of health received -> shown, for 81 to 100; every other value passes through.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 20> kSOHSmoothingValues{{
    {100, 100}, {99, 100}, {98, 100}, {97, 100}, {96, 100}, {95, 99}, {94, 98}, {93, 96}, {92, 95}, {91, 94},
    {90, 93},   {89, 92},  {88, 90},  {87, 89},  {86, 88},  {85, 86}, {84, 85}, {83, 84}, {82, 83}, {81, 81},
}};

} // namespace

Battery::Battery(Key key)
    : QuorraModule(key, DeviceRole::BATTERY, BatteryProperty::CONNECTIVITY(), BatteryProperty::HEART_BEAT(),
                   BatteryProperty::DATETIME())
    , m_sleepTimeout(sleepTimeoutSet())
    , m_batteryDateTime(now())
{
}

// --- records --------------------------------------------------------------------------------

BatteryVoltages Battery::getBatteryVoltages() const
{
    std::lock_guard lock(m_recordMutex);
    return m_batteryVoltages;
}
BatteryOutCurrents Battery::getBatteryOutCurrents() const
{
    std::lock_guard lock(m_recordMutex);
    return m_batteryOutCurrents;
}
BatteryChargeHealth Battery::getBatteryChargeHealth() const
{
    std::lock_guard lock(m_recordMutex);
    return m_batteryChargeHealth;
}
BatteryStatus Battery::getBatteryStatus() const
{
    std::lock_guard lock(m_recordMutex);
    return m_batteryStatus;
}
BatteryTemps Battery::getBatteryTemps() const
{
    std::lock_guard lock(m_recordMutex);
    return m_batteryTemps;
}

std::optional<BatteryCellType> Battery::getBatteryCellType() const
{
    std::lock_guard lock(m_recordMutex);
    return m_batteryCellType;
}
void Battery::setBatteryCellType(BatteryCellType type)
{
    std::lock_guard lock(m_recordMutex);
    m_batteryCellType = type;
}
std::optional<Battery::BatteryProductionDate> Battery::getBatteryProductionDate() const
{
    std::lock_guard lock(m_recordMutex);
    return m_batteryProductionDate;
}
void Battery::setBatteryProductionDate(const BatteryProductionDate &date)
{
    std::lock_guard lock(m_recordMutex);
    m_batteryProductionDate = date;
}

// --- frames ---------------------------------------------------------------------------------

void Battery::handleQorCANMessage(const QorCANMessage &message)
{
    const auto payload = message.payload();
    // The record is stored first and then published; a short frame is dropped.
    const auto keepAndPublish = [&](auto decoded, auto &field, auto &key) {
        if (!decoded) {
            debugWarning(QStringLiteral("Battery: dropped a short frame ") + QorCANMessage::toString(message.canId()));
            return;
        }
        {
            std::lock_guard lock(m_recordMutex);
            field = *decoded;
        }
        dispatchProperty(key, *decoded);
    };
    switch (message.canId()) {
    case CANID::BattVoltages:
        keepAndPublish(BatteryVoltages::decode(payload), m_batteryVoltages, BatteryProperty::VOLTAGES());
        break;
    case CANID::BattOutCurrents:
        keepAndPublish(BatteryOutCurrents::decode(payload), m_batteryOutCurrents, BatteryProperty::OUT_CURRENTS());
        break;
    case CANID::BattChargeHealth:
        keepAndPublish(BatteryChargeHealth::decode(payload), m_batteryChargeHealth, BatteryProperty::CHARGE_HEALTH());
        break;
    case CANID::BattStatus:
        keepAndPublish(BatteryStatus::decode(payload, getType()), m_batteryStatus, BatteryProperty::STATUS());
        break;
    case CANID::BattTemps:
        keepAndPublish(BatteryTemps::decode(payload), m_batteryTemps, BatteryProperty::TEMPERATURES());
        break;
    case CANID::BattDateTime: {
        if (payload.size() < 4) {
            debugWarning(QStringLiteral("Battery: dropped a short frame BattDateTime"));
            break;
        }
        // Unsigned seconds since 1970: FF FF FF FF is in 2106, never before 1970.
        const std::uint32_t seconds = static_cast<std::uint32_t>(payload[0])
                                      | (static_cast<std::uint32_t>(payload[1]) << 8)
                                      | (static_cast<std::uint32_t>(payload[2]) << 16)
                                      | (static_cast<std::uint32_t>(payload[3]) << 24);
        const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
        m_batteryDateTime = ms;
        dispatchProperty(BatteryProperty::DATETIME(), ms);
        break;
    }
    default:
        break;
    }
}

// --- parameters -----------------------------------------------------------------------------

void Battery::handleParameters(qp &set)
{
    const Value serial = qp::getReadValue(set, &BatteryParameter::SERIAL_NUMBER);
    if (const auto *text = std::get_if<QString>(&serial))
        setSerialNumber(*text);
    dispatchProperty(BatteryProperty::PARAMETERS(), set);
}

void Battery::handleStateChange(ModuleState, ModuleState) {}

void Battery::readEssentialParameters()
{
    // Already on a background task of the module: read here.
    readProductionData();
}

void Battery::readProductionData()
{
    ::gantrel::quorra::parameters::Reader reader;
    reader.add({&BatteryParameter::SERIAL_NUMBER, &BatteryParameter::LOCK});
    qp set(std::move(reader));
    if (!readParameters(set))
        return;
    // The read value, or none when a piece of it did not give one.
    const Value serial = qp::getReadValue(set, &BatteryParameter::SERIAL_NUMBER);
    const auto *text = std::get_if<QString>(&serial);
    setSerialNumber(text ? std::optional<QString>(*text) : std::nullopt);
}

void Battery::readProductionDataAsync()
{
    runTask([this] { readProductionData(); });
}

bool Battery::resetSleepTimeout()
{
    if (!isAppConnected())
        return false;
    return writeParameters(m_sleepTimeout);
}

// --- restart --------------------------------------------------------------------------------

void Battery::restart(bool toBootloader)
{
    if (isBootloaderMode()) {
        restartBootloader();
        return;
    }
    if (const auto canIf = getCaNif(); canIf && canIf->isConnected()) {
        const std::array<std::uint8_t, 1> leadIn{RestartLeadInData};
        canIf->writeImpl(connectivity::CANMessage(RestartLeadInId, leadIn));
    }
    executeParameter(toBootloader ? BatteryParam::Go2BL : BatteryParam::Restart, {0});
}

std::int32_t Battery::getSOHSmoothValue(std::int32_t soh)
{
    for (const auto &[received, shown] : kSOHSmoothingValues)
        if (received == soh)
            return shown;
    return soh;
}

} // namespace gantrel::quorra::battery
