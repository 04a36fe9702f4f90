#pragma once
// The battery's 24 error flags: the error word of the battery and range-extender status frames
// (payload bytes 4 to 7, little-endian; flag id n is bit n - 1), each with its severity and the
// six-digit global code under which pages show a set flag.
#include "quorra/ErrorFlagRow.h"
#include "quorra/ModuleType.h"
#include "utility/OrderedMap.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gantrel::quorra::battery {

// Declaration order is the id order: the flag with id n sits at position n - 1.
enum class BatteryErrorFlags : std::uint8_t {
    LOWACCUVOLTAGE,
    HIGHACCUVOLTAGE,
    DISCHARGEOVERCURRENT,
    CHARGEOVERCURRENT,
    DISCHARGESHORTCIRCUIT,
    PREDISCHARGEOVERVOLTAGE,
    PREDISCHARGESHORTCIRCUIT,
    PREDISCHARGEMINVOLTAGE,
    DISCHARGECELLHIGHTEMP,
    CHARGECELLHIGHTEMP,
    DISCHARGECELLLOWTEMP,
    CHARGECELLLOWTEMP,
    MFETHIGHTEMP,
    BOARDHIGHTEMP,
    PS12VUNDERVOLTAGE,
    LOWCELLVOLTAGE,
    HIGHCELLVOLTAGE,
    HUMIDITY,
    SENSORMALFUNCTION,
    BQ76940,
    FLASH,
    DEFECTEDCELL,
    DEFECTEDMFETS,
    LOCKED,
};

// One row of the flag table; a battery flag's bit number is its id.
class BatteryErrorFlagRow final : public ErrorFlagRow<BatteryErrorFlags>
{
public:
    using ErrorFlagRow::ErrorFlagRow;

    constexpr std::int32_t getId() const { return bitNumber(); }
};

// Set flags by global code, in ascending id order.
using BatteryErrorMap = ::gantrel::utility::OrderedMap<QString, BatteryErrorFlags>;

class BatteryErrorFlagTable
{
public:
    BatteryErrorFlagTable() = delete;

    static constexpr std::size_t Count = 24;

    static std::span<const BatteryErrorFlagRow> table();
    static const BatteryErrorFlagRow &row(BatteryErrorFlags flag);

    static std::int32_t getId(BatteryErrorFlags flag) { return row(flag).getId(); }
    static EventSeverity getSeverity(BatteryErrorFlags flag) { return row(flag).getSeverity(); }
    // The flag with that id; nothing outside 1 to 24.
    static std::optional<BatteryErrorFlags> of(std::int32_t id);

    // "6", the module type's code as two digits ("99" when absent or NA), "2" for the battery's
    // table, the id as two digits: HUMIDITY of a VESSA430_S is "601218".
    static QString getGlobalCode(BatteryErrorFlags flag, std::optional<ModuleType> moduleType);

    // The set flags of a little-endian bit sequence (bit i is bit i mod 8 of byte i div 8);
    // bits from index 24 on are ignored. Never fails; no bytes give an empty map.
    static BatteryErrorMap parseFlags(std::span<const std::uint8_t> bits, std::optional<ModuleType> moduleType);
};

inline QString toString(BatteryErrorFlags flag)
{
    const std::string_view n = BatteryErrorFlagTable::row(flag).name();
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// "{601201=LOWACCUVOLTAGE, 601224=LOCKED}"; "{}" when empty.
QString toString(const BatteryErrorMap &flags);

} // namespace gantrel::quorra::battery
