#pragma once
// The logged codes that decode into a constant of another enumeration (the battery's op mode,
// the motor's state machine, the display's USB status, ...); printed by the constant's name.
#include "quorra/eventlog/Signal.h"
#include "quorra/eventlog/SignalMask.h"

#include <span>

namespace gantrel::quorra::eventlog {

class EnumSignal final : public Signal
{
public:
    // Turns an unpacked code into a constant; never fails (unknown codes give NA, or NONE for
    // the support level).
    using EnumMapper = SignalConstant (*)(std::int32_t code);
    // The constants a record can show, in the enumeration's order.
    using Choices = std::span<const SignalConstant> (*)();

    // Declaration order is the table's order.
    enum class Id {
        BattOpMode,
        BikeSMState,
        LightStatus,
        DispUSBStatus,
        ControlType,
        ALSModuleError,
        SensorManufacturer,
        SensorPart,
        SupportLevel,
    };
    static constexpr std::size_t Count = 9;

    constexpr EnumSignal(Id id, std::string_view name, EnumMapper enumMapper, Choices choices)
        : m_id(id), m_name(name), m_enumMapper(enumMapper), m_choices(choices)
    {
    }
    constexpr ~EnumSignal() override = default;

    static std::span<const EnumSignal> values();
    static const EnumSignal &of(Id id);

    Id id() const { return m_id; }
    // Every choice signal reads one unsigned byte.
    SignalMask mask() const { return SignalMask::B; }

    SignalConstant parse(std::span<const std::uint8_t> bytes) const { return m_enumMapper(unpackSlot(mask(), bytes)); }
    QString format(std::span<const std::uint8_t> bytes) const override
    {
        if (bytes.empty())
            return QStringLiteral("NA");
        return parse(bytes).text();
    }
    SignalValue parseValue(std::span<const std::uint8_t> bytes) const override { return parse(bytes); }
    std::string_view name() const override { return m_name; }
    SignalKind kind() const override { return SignalKind::Enum; }
    int ordinal() const override { return static_cast<int>(m_id); }

    // Every constant of the enumeration but NA, in its order (the support level lists all four,
    // NONE included).
    std::span<const SignalConstant> allValues() const { return m_choices(); }

private:
    Id m_id;
    std::string_view m_name;
    EnumMapper m_enumMapper;
    Choices m_choices;
};

} // namespace gantrel::quorra::eventlog
