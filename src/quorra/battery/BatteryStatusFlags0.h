#pragma once
// The flags of status byte 0 of the battery and range-extender status frames; each flag's id is
// its mask. Bits 2 and 7 carry no flag. Not an event flag: no severity, no global code.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::battery {

enum class BatteryStatusFlags0 : std::uint8_t {
    DISCHARGE_MOSFET_ON,
    CHARGE_MOSFET_ON,
    CHARGER_DETECTED,
    STOP_DISCHARGE_ALERT,
    STOP_CHARGE_ALERT,
    PERM_FAIL_ALERT,
};

struct BatteryStatusFlags0Row
{
    BatteryStatusFlags0 value;
    std::string_view name;
    std::int32_t id; // the mask
};

class BatteryStatusFlags0Table
{
public:
    BatteryStatusFlags0Table() = delete;

    static constexpr std::array<BatteryStatusFlags0Row, 6> Rows{{
        {BatteryStatusFlags0::DISCHARGE_MOSFET_ON, "DISCHARGE_MOSFET_ON", 0x01},
        {BatteryStatusFlags0::CHARGE_MOSFET_ON, "CHARGE_MOSFET_ON", 0x02},
        {BatteryStatusFlags0::CHARGER_DETECTED, "CHARGER_DETECTED", 0x08},
        {BatteryStatusFlags0::STOP_DISCHARGE_ALERT, "STOP_DISCHARGE_ALERT", 0x10},
        {BatteryStatusFlags0::STOP_CHARGE_ALERT, "STOP_CHARGE_ALERT", 0x20},
        {BatteryStatusFlags0::PERM_FAIL_ALERT, "PERM_FAIL_ALERT", 0x40},
    }};

    static constexpr std::int32_t getId(BatteryStatusFlags0 flag) { return Rows[static_cast<std::size_t>(flag)].id; }

    // The flags whose mask bits are all set in value, in declaration order.
    static std::vector<BatteryStatusFlags0> parseFlags(std::int32_t value)
    {
        std::vector<BatteryStatusFlags0> out;
        for (const auto &r : Rows)
            if ((value & r.id) == r.id)
                out.push_back(r.value);
        return out;
    }
};

inline QString toString(BatteryStatusFlags0 flag)
{
    const std::string_view n = BatteryStatusFlags0Table::Rows[static_cast<std::size_t>(flag)].name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// "[DISCHARGE_MOSFET_ON, CHARGE_MOSFET_ON]"; "[]" when empty.
inline QString toString(const std::vector<BatteryStatusFlags0> &flags)
{
    QString text = QStringLiteral("[");
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += toString(flags[i]);
    }
    return text + QLatin1Char(']');
}

} // namespace gantrel::quorra::battery
