#pragma once
// The torque sensor's 14 error flags: the bits of the error word in its status frame, with a
// severity per bit and the six-digit global code under which pages and the event log show a
// set flag.
#include "quorra/ErrorFlagRow.h"
#include "quorra/ModuleType.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace gantrel::quorra::torquesensor {

// Declaration order is the bit order: the flag with bit number n sits at position n - 1.
enum class TSErrorFlag : std::uint8_t {
    ANALOG_PERIPHERAL,
    DIGITAL_PERIPHERAL,
    EPROM_CRC_CHECK,
    EPROM_CHECK,
    MINIMUM_TICKS_FAILURE,
    OPERATION_TEMPERATURE_CHECK,
    CRITICAL_TEMPERATURE_CHECK,
    TORQUE_OUTSIDE_LIMITS,
    CADENCE_OUTSIDE_LIMITS,
    SUPPLY_VOLTAGE_CHECK,
    DTC_LUT_FILLED,
    LOW_POWER_MODE,
    SENSOR_LOCKED,
    INTERNAL_ERROR,
};

// One row of the flag table.
using TSErrorFlagRow = ErrorFlagRow<TSErrorFlag>;

// Set flags by global code, in ascending bit order (the codes of one module type sort so).
using TSErrorMap = std::map<QString, TSErrorFlag>;

class TSErrorFlags
{
public:
    TSErrorFlags() = delete;

    static constexpr std::size_t Count = 14;

    static std::span<const TSErrorFlagRow> table();
    static const TSErrorFlagRow &row(TSErrorFlag flag);
    // The 14 flags in table order, as a new list.
    static std::vector<TSErrorFlag> values();

    // "6", the module type's code as two digits ("99" when absent or NA), "2" for the torque
    // sensor's table, the flag's bit number as two digits: INTERNAL_ERROR on a TORQUE_SENSOR is
    // "606214".
    static QString getGlobalCode(TSErrorFlag flag, std::optional<ModuleType> moduleType);

    // The flags whose bits are set in the error word, in ascending bit order; bits 14 and up
    // carry no flag.
    static std::vector<TSErrorFlag> parse(std::int32_t word);
    // The flags of a little-endian bit sequence (bit k is bit k mod 8 of byte k div 8) by global
    // code. Never fails; an empty sequence gives an empty map.
    static TSErrorMap parseFlags(std::span<const std::uint8_t> bits, std::optional<ModuleType> moduleType);
};

inline QString toString(TSErrorFlag flag)
{
    const std::string_view n = TSErrorFlags::row(flag).name();
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::torquesensor
