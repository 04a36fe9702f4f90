#include "core/helpers/quorra/QorLiveData.h"

#include <utility>

namespace gantrel::core::helpers {

namespace {

constexpr std::array<std::string_view, QorLiveData::kFieldCount> kLabels{
    "batteryDateTime",
    "motorStatus",
    "torqueSensorStatus",
    "batteryStatus",
    "displayStatus",
    "iotStatus",
    "gsStatus",
    "voltageLogic",
    "voltagePower",
    "batterySOC",
    "batteryRSOC",
    "batterySOH",
    "batteryRemainingCapacity",
    "batterydischargeState",
    "batteryChargeState",
    "batterycurrentDevilery",
    "batteryDischargeSetState",
    "batteryHighestCellV",
    "powerFactorMotor",
    "supportLevelSet",
    "motorMachineState",
    "currentMotor",
    "torqueMotor",
    "rpmsMotor",
    "motorOutputPower",
    "bikeDigitallyLocked",
    "temperatureControlBoard",
    "temperatureGearbox",
    "temperaturePowerBoard",
    "temperaturePowerBattery",
    "temperatureTs",
    "systemActive",
    "lightBrightness",
    "ctrlVoltage",
    "torqueUser",
    "candenceUser",
    "ticks",
    "tickLastPeriod",
    "bikeSpeed",
};

constexpr std::size_t index(QorLiveData::Field field)
{
    return static_cast<std::size_t>(field);
}

} // namespace

QorLiveData::QorLiveData(const QorLiveData &other)
{
    const std::lock_guard lock(other.m_mutex);
    m_fields = other.m_fields;
}

QorLiveData &QorLiveData::operator=(const QorLiveData &other)
{
    if (this != &other) {
        const std::scoped_lock lock(m_mutex, other.m_mutex);
        m_fields = other.m_fields;
    }
    return *this;
}

std::string_view QorLiveData::label(Field field)
{
    return kLabels[index(field)];
}

QorLiveData::Text QorLiveData::get(Field field) const
{
    const std::lock_guard lock(m_mutex);
    return m_fields[index(field)];
}

void QorLiveData::set(Field field, Text text)
{
    const std::lock_guard lock(m_mutex);
    m_fields[index(field)] = std::move(text);
}

QString QorLiveData::toString() const
{
    const std::lock_guard lock(m_mutex);
    QString out = QStringLiteral("QorLiveData{");
    bool first = true;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (i == index(Field::batterySOH))
            continue; // the state of health is not part of the text form
        if (!first)
            out += QStringLiteral("', ");
        first = false;
        out += QLatin1StringView(kLabels[i].data(), static_cast<qsizetype>(kLabels[i].size()));
        out += QStringLiteral("='");
        out += m_fields[i] ? *m_fields[i] : QStringLiteral("null");
    }
    out += QStringLiteral("'}");
    return out;
}

} // namespace gantrel::core::helpers
