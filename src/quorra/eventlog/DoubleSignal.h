#pragma once
// The logged real values: a raw slot field divided by the signal's factor, printed with its
// unit's symbol (255.0°C, 4.8828125E-4s).
#include "quorra/eventlog/Signal.h"
#include "quorra/eventlog/SignalMask.h"
#include "quorra/eventlog/Unit.h"

#include <span>

namespace gantrel::quorra::eventlog {

class DoubleSignal final : public Signal
{
public:
    // Declaration order is the table's order.
    enum class Id {
        BattHighestCellTemp,
        BattLowestCellTemp,
        BattHighestMFetTemp,
        BattBMSBoardTemp,
        BattOutCurrent,
        BattAvrOutCurrent,
        BattOutputVoltage,
        BattStackVoltage,
        BattLowestCellVoltage,
        BattHighestCellVoltage,
        BikeSpeed,
        MotorBoardTemp,
        WheelAccTickPeriod,
        UserTorqueAvg,
        Cadence,
        UserTorque,
        MotorVoltageL,
        MotorVoltageH,
        GearTemp,
        MotorTorque,
        CtrlVoltage,
        ADCVBus,
        ControlVoltage,
    };
    static constexpr std::size_t Count = 23;

    constexpr DoubleSignal(Id id, std::string_view name, Unit unit, SignalMask mask, double factor)
        : m_id(id), m_name(name), m_unit(unit), m_mask(mask), m_factor(factor)
    {
    }
    constexpr ~DoubleSignal() override = default;

    static std::span<const DoubleSignal> values();
    static const DoubleSignal &of(Id id);

    Id id() const { return m_id; }
    Unit unit() const { return m_unit; }
    SignalMask mask() const { return m_mask; }
    double factor() const { return m_factor; }

    double parse(std::span<const std::uint8_t> bytes) const;
    QString format(std::span<const std::uint8_t> bytes) const override;
    SignalValue parseValue(std::span<const std::uint8_t> bytes) const override { return parse(bytes); }
    std::string_view name() const override { return m_name; }
    SignalKind kind() const override { return SignalKind::Double; }
    int ordinal() const override { return static_cast<int>(m_id); }

    // The range a number filter admits: 0 to 255/f or 65535/f for the unsigned masks,
    // -32767/f to 32767/f for "h".
    double minValue() const;
    double maxValue() const;

private:
    Id m_id;
    std::string_view m_name;
    Unit m_unit;
    SignalMask m_mask;
    double m_factor;
};

} // namespace gantrel::quorra::eventlog
