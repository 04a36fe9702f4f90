#include "quorra/torquesensor/TSErrorFlag.h"

#include "quorra/ErrorFlagBits.h"

#include <array>

namespace gantrel::quorra::torquesensor {

namespace {

using S = EventSeverity;
using F = TSErrorFlag;

constinit const std::array<TSErrorFlagRow, TSErrorFlags::Count> kTable{{
    {F::ANALOG_PERIPHERAL, "ANALOG_PERIPHERAL", S::CRITICAL, 1},
    {F::DIGITAL_PERIPHERAL, "DIGITAL_PERIPHERAL", S::CRITICAL, 2},
    {F::EPROM_CRC_CHECK, "EPROM_CRC_CHECK", S::CRITICAL, 3},
    {F::EPROM_CHECK, "EPROM_CHECK", S::CRITICAL, 4},
    {F::MINIMUM_TICKS_FAILURE, "MINIMUM_TICKS_FAILURE", S::WARNING, 5},
    {F::OPERATION_TEMPERATURE_CHECK, "OPERATION_TEMPERATURE_CHECK", S::WARNING, 6},
    {F::CRITICAL_TEMPERATURE_CHECK, "CRITICAL_TEMPERATURE_CHECK", S::ERROR, 7},
    {F::TORQUE_OUTSIDE_LIMITS, "TORQUE_OUTSIDE_LIMITS", S::ERROR, 8},
    {F::CADENCE_OUTSIDE_LIMITS, "CADENCE_OUTSIDE_LIMITS", S::ERROR, 9},
    {F::SUPPLY_VOLTAGE_CHECK, "SUPPLY_VOLTAGE_CHECK", S::ERROR, 10},
    {F::DTC_LUT_FILLED, "DTC_LUT_FILLED", S::INFO, 11},
    {F::LOW_POWER_MODE, "LOW_POWER_MODE", S::INFO, 12},
    {F::SENSOR_LOCKED, "SENSOR_LOCKED", S::INFO, 13},
    {F::INTERNAL_ERROR, "INTERNAL_ERROR", S::ERROR, 14},
}};

} // namespace

std::span<const TSErrorFlagRow> TSErrorFlags::table()
{
    return kTable;
}

const TSErrorFlagRow &TSErrorFlags::row(TSErrorFlag flag)
{
    return kTable[static_cast<std::size_t>(flag)];
}

std::vector<TSErrorFlag> TSErrorFlags::values()
{
    std::vector<TSErrorFlag> all;
    all.reserve(Count);
    for (const auto &r : kTable)
        all.push_back(r.value());
    return all;
}

QString TSErrorFlags::getGlobalCode(TSErrorFlag flag, std::optional<ModuleType> moduleType)
{
    return ErrorFlagBits::globalCode(2, row(flag).getBit(), moduleType);
}

std::vector<TSErrorFlag> TSErrorFlags::parse(std::int32_t word)
{
    std::vector<TSErrorFlag> set;
    for (std::size_t k = 0; k < Count; ++k)
        if ((static_cast<std::uint32_t>(word) >> k) & 1u)
            set.push_back(kTable[k].value());
    return set;
}

TSErrorMap TSErrorFlags::parseFlags(std::span<const std::uint8_t> bits, std::optional<ModuleType> moduleType)
{
    TSErrorMap map;
    ErrorFlagBits::forEachSet(bits, Count, [&](std::size_t k) {
        map.emplace(getGlobalCode(kTable[k].value(), moduleType), kTable[k].value());
    });
    return map;
}

} // namespace gantrel::quorra::torquesensor
