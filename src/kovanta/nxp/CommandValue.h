#pragma once
// One value of a motor-controller command: its kind, display label and unit. A descriptor is an
// identity key (a payload builder finds a command's values by address), so descriptors are
// constants that are never copied; each command owns its own.
#include <QString>

#include <cstdint>
#include <string_view>

namespace gantrel::kovanta::nxp {

class CommandValue
{
public:
    enum class Kind : std::uint8_t {
        FloatCommandValue,   // 32-bit floating point
        Int16CommandValue,   // 16-bit signed
        Uint16CommandValue,  // 16-bit unsigned
        Uint8CommandValue,   // 8-bit unsigned
        BooleanCommandValue, // label, no unit
        ControlModeValue,    // a ControlMode; no label, no unit
        MotorVariantValue,   // a MotorVariant; no label, no unit
        MotorDirectionValue, // a MotorDirection; no label, no unit
    };

    // label and unit are UTF-8 text with static storage.
    constexpr CommandValue(Kind kind, std::string_view label = {}, std::string_view unit = {}) noexcept
        : m_kind(kind), m_label(label), m_unit(unit)
    {
    }
    CommandValue(const CommandValue &) = delete;
    CommandValue &operator=(const CommandValue &) = delete;

    constexpr Kind getKind() const noexcept { return m_kind; }
    constexpr std::string_view labelUtf8() const noexcept { return m_label; }
    constexpr std::string_view unitUtf8() const noexcept { return m_unit; }
    // Empty for the kinds without a label or unit; the PI gains carry an empty unit too.
    QString getLabel() const { return QString::fromUtf8(m_label.data(), static_cast<qsizetype>(m_label.size())); }
    QString getUnit() const { return QString::fromUtf8(m_unit.data(), static_cast<qsizetype>(m_unit.size())); }

private:
    Kind m_kind;
    std::string_view m_label;
    std::string_view m_unit;
};

} // namespace gantrel::kovanta::nxp
