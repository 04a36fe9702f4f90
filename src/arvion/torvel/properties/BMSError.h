#pragma once
// One entry of the battery management system's error memory: the unit's index of the entry,
// its date and time and the error flags set, in bit order.

#include "arvion/ArvionModule.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::arvion::torvel::properties {

struct BMSError
{
    enum class Flag {
        l1UnderVoltage,
        l1OverCurrentDischarge,
        l1ShortCircuitDischarge,
        l1OverTempDischarge,
        l1UnderTempDischarge,
        l2UnderVoltage,
        l2OverCurrentDischarge,
        l2ShortCircuitDischarge,
        l1OverVoltage,
        l1OverCurrentCharge,
        l1ShortCircuitCharge,
        l1OverTempCharge,
        l1UnderTempCharge,
        l2OverVoltage,
        l2ShortCircuit,
        ElectronicOverTemp,
        ElectronicUnderTemp,
        l3HardwareProtect,
        PS12VOverCurrent,
        PS12VShortCircuit,
        BusI2C,
        PredischargeShortCircuit,
        MosfetsOverTemp,
        BQ34Z100,
        BQ76940,
        Eeprom,
        Fets,
        DefektCell,
    };
    struct FlagRow
    {
        Flag flag;
        int bit;
        std::string_view name;
    };
    // Bits 15 and 29..31 carry no flag.
    static constexpr std::array<FlagRow, 28> kFlags{{
        {Flag::l1UnderVoltage, 0, "l1UnderVoltage"},
        {Flag::l1OverCurrentDischarge, 1, "l1OverCurrentDischarge"},
        {Flag::l1ShortCircuitDischarge, 2, "l1ShortCircuitDischarge"},
        {Flag::l1OverTempDischarge, 3, "l1OverTempDischarge"},
        {Flag::l1UnderTempDischarge, 4, "l1UnderTempDischarge"},
        {Flag::l2UnderVoltage, 5, "l2UnderVoltage"},
        {Flag::l2OverCurrentDischarge, 6, "l2OverCurrentDischarge"},
        {Flag::l2ShortCircuitDischarge, 7, "l2ShortCircuitDischarge"},
        {Flag::l1OverVoltage, 8, "l1OverVoltage"},
        {Flag::l1OverCurrentCharge, 9, "l1OverCurrentCharge"},
        {Flag::l1ShortCircuitCharge, 10, "l1ShortCircuitCharge"},
        {Flag::l1OverTempCharge, 11, "l1OverTempCharge"},
        {Flag::l1UnderTempCharge, 12, "l1UnderTempCharge"},
        {Flag::l2OverVoltage, 13, "l2OverVoltage"},
        {Flag::l2ShortCircuit, 14, "l2ShortCircuit"},
        {Flag::ElectronicOverTemp, 16, "ElectronicOverTemp"},
        {Flag::ElectronicUnderTemp, 17, "ElectronicUnderTemp"},
        {Flag::l3HardwareProtect, 18, "l3HardwareProtect"},
        {Flag::PS12VOverCurrent, 19, "PS12VOverCurrent"},
        {Flag::PS12VShortCircuit, 20, "PS12VShortCircuit"},
        {Flag::BusI2C, 21, "BusI2C"},
        {Flag::PredischargeShortCircuit, 22, "PredischargeShortCircuit"},
        {Flag::MosfetsOverTemp, 23, "MosfetsOverTemp"},
        {Flag::BQ34Z100, 24, "BQ34Z100"},
        {Flag::BQ76940, 25, "BQ76940"},
        {Flag::Eeprom, 26, "Eeprom"},
        {Flag::Fets, 27, "Fets"},
        {Flag::DefektCell, 28, "DefektCell"},
    }};

    static std::string_view name(Flag flag) { return kFlags[static_cast<std::size_t>(flag)].name; }
    // The flags of the set bits, in ascending bit order.
    static std::vector<Flag> flagsOf(std::uint32_t word)
    {
        std::vector<Flag> out;
        for (const FlagRow& row : kFlags) {
            if ((word >> row.bit) & 1U)
                out.push_back(row.flag);
        }
        return out;
    }

    std::int32_t number = 0;
    ArvionModule::Date date{0, 0, 0, 0, 0, 0, false};
    std::vector<Flag> errorFlags;
};

// One row per error and flag, as the diagnosis page lists them.
struct BMSErrorRowPerFlag
{
    std::int32_t number = 0;
    QString date;
    QString time;
    QString flag;
    bool operator==(const BMSErrorRowPerFlag&) const = default;
};

// Told of each row the battery error memory adds.
class BatteryFaultSubscriber
{
public:
    virtual ~BatteryFaultSubscriber() = default;
    virtual void batteryFaultReceived(const BMSErrorRowPerFlag& row) = 0;
};

} // namespace gantrel::arvion::torvel::properties
