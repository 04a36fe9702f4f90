#pragma once
// One row of a module's error flag table: the flag, its name, severity and 1-based bit number.
// The motor, torque sensor and battery tables are arrays of these, constant-initialised.
#include "quorra/EventFlag.h"

#include <cstdint>
#include <string_view>

namespace gantrel::quorra {

template <typename Flag>
class ErrorFlagRow : public EventFlag
{
public:
    constexpr ErrorFlagRow(Flag value, std::string_view name, EventSeverity severity, std::int32_t bit)
        : m_value(value), m_name(name), m_severity(severity), m_bit(bit)
    {
    }
    constexpr ~ErrorFlagRow() override = default;

    constexpr Flag value() const { return m_value; }
    std::string_view name() const override { return m_name; }
    EventSeverity getSeverity() const override { return m_severity; }
    std::int32_t getBit() const override { return m_bit; }

protected:
    constexpr std::int32_t bitNumber() const { return m_bit; }

private:
    Flag m_value;
    std::string_view m_name;
    EventSeverity m_severity;
    std::int32_t m_bit;
};

} // namespace gantrel::quorra
