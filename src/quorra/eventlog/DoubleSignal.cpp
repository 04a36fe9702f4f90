/*
 * Turns raw slot fields into physical values through a fixed table that pairs each signal with its
 * unit, field mask and divisor. values() exposes the table and of() picks a row; parse() does the
 * scaling, and format() adds the unit symbol to its result. minValue() and maxValue() scale the
 * field's raw limits by the same divisor, so filter bounds and parsed values share one unit.
 */
#include "quorra/eventlog/DoubleSignal.h"

#include "utility/TextForms.h"

#include <array>

namespace gantrel::quorra::eventlog {

namespace {

using Id = DoubleSignal::Id;
using M = SignalMask;

// Rows must follow the order of Id, since of() indexes by the enumerator's number without a check.
constinit const std::array<DoubleSignal, DoubleSignal::Count> kTable{{
    {Id::BattHighestCellTemp, "BattHighestCellTemp", Unit::CELSIUS, M::h, 100},
    {Id::BattLowestCellTemp, "BattLowestCellTemp", Unit::CELSIUS, M::h, 100},
    {Id::BattHighestMFetTemp, "BattHighestMFetTemp", Unit::CELSIUS, M::h, 100},
    {Id::BattBMSBoardTemp, "BattBMSBoardTemp", Unit::CELSIUS, M::h, 100},
    {Id::BattOutCurrent, "BattOutCurrent", Unit::AMPERE, M::h, 1000},
    {Id::BattAvrOutCurrent, "BattAvrOutCurrent", Unit::AMPERE, M::h, 1000},
    {Id::BattOutputVoltage, "BattOutputVoltage", Unit::VOLT, M::H, 1000},
    {Id::BattStackVoltage, "BattStackVoltage", Unit::VOLT, M::H, 1000},
    {Id::BattLowestCellVoltage, "BattLowestCellVoltage", Unit::VOLT, M::h, 1000},
    {Id::BattHighestCellVoltage, "BattHighestCellVoltage", Unit::VOLT, M::h, 1000},
    {Id::BikeSpeed, "BikeSpeed", Unit::KMH, M::H, 100},
    {Id::MotorBoardTemp, "MotorBoardTemp", Unit::CELSIUS, M::h, 10},
    {Id::WheelAccTickPeriod, "WheelAccTickPeriod", Unit::SECOND, M::H, 2048},
    {Id::UserTorqueAvg, "UserTorqueAvg", Unit::NM, M::h, 10},
    {Id::Cadence, "Cadence", Unit::RPM, M::h, 10},
    {Id::UserTorque, "UserTorque", Unit::NM, M::h, 10},
    {Id::MotorVoltageL, "MotorVoltageL", Unit::VOLT, M::H, 1000},
    {Id::MotorVoltageH, "MotorVoltageH", Unit::VOLT, M::H, 1000},
    {Id::GearTemp, "GearTemp", Unit::CELSIUS, M::h, 10},
    {Id::MotorTorque, "MotorTorque", Unit::NM, M::h, 1000},
    {Id::CtrlVoltage, "CtrlVoltage", Unit::VOLT, M::H, 1000},
    {Id::ADCVBus, "ADCVBus", Unit::VOLT, M::H, 1000},
    {Id::ControlVoltage, "ControlVoltage", Unit::VOLT, M::H, 1000},
}};

} // namespace

std::span<const DoubleSignal> DoubleSignal::values()
{
    return kTable;
}

const DoubleSignal &DoubleSignal::of(Id id)
{
    return kTable[static_cast<std::size_t>(id)];
}

double DoubleSignal::parse(std::span<const std::uint8_t> bytes) const
{
    // Raw 2550 for BikeSpeed, factor 100, gives 25.5; the factor is a double, so the fraction is
    // kept.
    return static_cast<double>(unpackSlot(m_mask, bytes)) / m_factor;
}

QString DoubleSignal::format(std::span<const std::uint8_t> bytes) const
{
    if (bytes.empty())
        return QStringLiteral("NA");
    return utility::TextForms::doubleText(parse(bytes)) + symbol(m_unit);
}

double DoubleSignal::minValue() const
{
    // With factor 100 a signed field starts at -327.67; the unsigned masks start at 0.
    return m_mask == SignalMask::h ? -32767.0 / m_factor : 0.0;
}

double DoubleSignal::maxValue() const
{
    switch (m_mask) {
    case SignalMask::B:
        return 255.0 / m_factor;
    case SignalMask::H:
        return 65535.0 / m_factor;
    // Leaves the switch for the signed limit below: factor 1000 gives 32.767, against 65.535 for
    // H.
    case SignalMask::h:
        break;
    }
    return 32767.0 / m_factor;
}

} // namespace gantrel::quorra::eventlog
