#pragma once
// The typed parameters of a battery pack over its rows: the battery and the range extender have
// the same definitions under their own tables, so one catalog serves both (BatteryParameter and
// RangeExtenderParameter name its two instances). One constant per definition the tool handles,
// each over its row of `Rows`; the first use of any constant builds the whole catalog, once,
// after its definition table; afterwards the constants are shared by all threads.
#include "kovanta/CommonParameters.h"
#include "kovanta/parameters/impl/BooleanParameter.h"
#include "kovanta/parameters/impl/DoubleParameter.h"
#include "kovanta/parameters/impl/IntegerParameter.h"
#include "kovanta/parameters/impl/LongParameter.h"
#include "kovanta/parameters/impl/UnixDateParameter.h"
#include "kovanta/parameters/impl/VoidParameter.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace gantrel::kovanta {

template <typename Rows>
class PackParameter : public CommonParameters<PackParameter<Rows>>
{
    using Boolean = parameters::impl::BooleanParameter;
    using Double = parameters::impl::DoubleParameter;
    using Integer = parameters::impl::IntegerParameter;
    using Long = parameters::impl::LongParameter;
    using UnixDate = parameters::impl::UnixDateParameter;
    using Void = parameters::impl::VoidParameter;
    struct Entries;

public:
    PackParameter() = delete;

    using Table = Rows;
    static constexpr std::size_t Count = 46;

    // Every constant in creation order (ascending id), as a new list the caller owns.
    static std::vector<const parameters::Parameter *> values();

    static const Long::Executable &HIGH_VOLTAGE_REQ() { return *entries().HIGH_VOLTAGE_REQ; }
    static const Void::Executable &SEND_LOGS() { return *entries().SEND_LOGS; }
    static const Integer::Executable &TEST_CHARGE_FET_CTRL_REQ() { return *entries().TEST_CHARGE_FET_CTRL_REQ; }
    static const Integer::Executable &TEST_DISCHARGE_FET_CTRL_REQ() { return *entries().TEST_DISCHARGE_FET_CTRL_REQ; }
    static const Integer::Executable &TEST_PRE_DISCHARGE_FET_CTRL_REQ()
    {
        return *entries().TEST_PRE_DISCHARGE_FET_CTRL_REQ;
    }
    static const Integer::Executable &TEST_CHARGE_DISCHARGE_FET_CTRL_REQ()
    {
        return *entries().TEST_CHARGE_DISCHARGE_FET_CTRL_REQ;
    }
    static const Integer::Executable &TEST_AUX_12V_CTRL_REQ() { return *entries().TEST_AUX_12V_CTRL_REQ; }
    static const Void::Executable &TEST_LED_ANIMATION_REQ() { return *entries().TEST_LED_ANIMATION_REQ; }
    static const Integer::ReadableWritable &CELL_CONFIG_PARALLEL() { return *entries().CELL_CONFIG_PARALLEL; }
    static const Integer::ReadableWritable &CELL_CONFIG_SERIAL() { return *entries().CELL_CONFIG_SERIAL; }
    static const Double::ReadableWritable &CHG_LIMIT1_TEMP_MAX() { return *entries().CHG_LIMIT1_TEMP_MAX; }
    static const Double::ReadableWritable &CHG_LIMIT1_CURRENT() { return *entries().CHG_LIMIT1_CURRENT; }
    static const Double::ReadableWritable &CHG_LIMIT2_TEMP_MAX() { return *entries().CHG_LIMIT2_TEMP_MAX; }
    static const Double::ReadableWritable &CHG_LIMIT2_CURRENT() { return *entries().CHG_LIMIT2_CURRENT; }
    static const Double::ReadableWritable &CHG_LIMIT3_TEMP_MAX() { return *entries().CHG_LIMIT3_TEMP_MAX; }
    static const Double::ReadableWritable &CHG_LIMIT3_CURRENT() { return *entries().CHG_LIMIT3_CURRENT; }
    static const Double::ReadableWritable &CHG_LIMIT4_TEMP_MAX() { return *entries().CHG_LIMIT4_TEMP_MAX; }
    static const Double::ReadableWritable &CHG_LIMIT4_CURRENT() { return *entries().CHG_LIMIT4_CURRENT; }
    static const Double::ReadableWritable &CHG_LIMIT5_TEMP_MAX() { return *entries().CHG_LIMIT5_TEMP_MAX; }
    static const Double::ReadableWritable &CHG_LIMIT5_CURRENT() { return *entries().CHG_LIMIT5_CURRENT; }
    static const UnixDate::Executable &SET_RTC() { return *entries().SET_RTC; }
    static const Integer::ReadableWritable &IDLE_TIMEOUT() { return *entries().IDLE_TIMEOUT; }
    static const Boolean::Executable &CHARGING_ENABLE() { return *entries().CHARGING_ENABLE; }
    static const Double::Readable &DISCHARGE_RATE_EVOLUTION() { return *entries().DISCHARGE_RATE_EVOLUTION; }
    static const Double::Readable &TOTAL_ENERGY_THROUGHPUT() { return *entries().TOTAL_ENERGY_THROUGHPUT; }
    static const Integer::Readable &TOTAL_CAPACITY_THROUGHPUT() { return *entries().TOTAL_CAPACITY_THROUGHPUT; }
    static const Integer::ReadableWritable &MAX_CHARGE_SOC() { return *entries().MAX_CHARGE_SOC; }
    static const Integer::ReadableWritable &DESIGN_CAPACITY() { return *entries().DESIGN_CAPACITY; }
    static const Integer::ReadableWritable &MAX_POWER_OUTPUT() { return *entries().MAX_POWER_OUTPUT; }
    static const Void::Executable &CHARGE_FULL_ONCE() { return *entries().CHARGE_FULL_ONCE; }
    static const Integer::Executable &SET_RESERVED_ENERGY() { return *entries().SET_RESERVED_ENERGY; }
    static const Integer::Readable &CHARGING_CYCLES() { return *entries().CHARGING_CYCLES; }
    static const Boolean::Executable &PROHIBIT_HV() { return *entries().PROHIBIT_HV; }

private:
    friend class CommonParameters<PackParameter>;

    // Created in ascending id, the shared constants first (members initialise in this order).
    struct Entries
    {
        template <typename Kind>
        using Executable = std::unique_ptr<const typename Kind::Executable>;
        template <typename Kind>
        using Readable = std::unique_ptr<const typename Kind::Readable>;
        template <typename Kind>
        using ReadableWritable = std::unique_ptr<const typename Kind::ReadableWritable>;

        CommonParameterSet common{Rows::table()};
        Executable<Long> HIGH_VOLTAGE_REQ = Long::createExecutable(Rows::HighVoltageReq());
        Executable<Void> SEND_LOGS = Void::createExecutable(Rows::SendLogs());
        Executable<Integer> TEST_CHARGE_FET_CTRL_REQ = Integer::createExecutable(Rows::TestChargeFetCtrlReq());
        Executable<Integer> TEST_DISCHARGE_FET_CTRL_REQ = Integer::createExecutable(Rows::TestDischargeFetCtrlReq());
        Executable<Integer> TEST_PRE_DISCHARGE_FET_CTRL_REQ =
            Integer::createExecutable(Rows::TestPreDischargeFetCtrlReq());
        Executable<Integer> TEST_CHARGE_DISCHARGE_FET_CTRL_REQ =
            Integer::createExecutable(Rows::TestChargeDischargeFetCtrlReq());
        Executable<Integer> TEST_AUX_12V_CTRL_REQ = Integer::createExecutable(Rows::TestAux12VCtrlReq());
        Executable<Void> TEST_LED_ANIMATION_REQ = Void::createExecutable(Rows::TestLedAnimationReq());
        ReadableWritable<Integer> CELL_CONFIG_PARALLEL = Integer::createReadableWritable(Rows::CellConfigParallel());
        ReadableWritable<Integer> CELL_CONFIG_SERIAL = Integer::createReadableWritable(Rows::CellConfigSerial());
        ReadableWritable<Double> CHG_LIMIT1_TEMP_MAX = Double::createReadableWritable(Rows::ChgLimit1TempMax(), 10.0);
        ReadableWritable<Double> CHG_LIMIT1_CURRENT = Double::createReadableWritable(Rows::ChgLimit1Current(), 1000.0);
        ReadableWritable<Double> CHG_LIMIT2_TEMP_MAX = Double::createReadableWritable(Rows::ChgLimit2TempMax(), 10.0);
        ReadableWritable<Double> CHG_LIMIT2_CURRENT = Double::createReadableWritable(Rows::ChgLimit2Current(), 1000.0);
        ReadableWritable<Double> CHG_LIMIT3_TEMP_MAX = Double::createReadableWritable(Rows::ChgLimit3TempMax(), 10.0);
        ReadableWritable<Double> CHG_LIMIT3_CURRENT = Double::createReadableWritable(Rows::ChgLimit3Current(), 1000.0);
        ReadableWritable<Double> CHG_LIMIT4_TEMP_MAX = Double::createReadableWritable(Rows::ChgLimit4TempMax(), 10.0);
        ReadableWritable<Double> CHG_LIMIT4_CURRENT = Double::createReadableWritable(Rows::ChgLimit4Current(), 1000.0);
        ReadableWritable<Double> CHG_LIMIT5_TEMP_MAX = Double::createReadableWritable(Rows::ChgLimit5TempMax(), 10.0);
        ReadableWritable<Double> CHG_LIMIT5_CURRENT = Double::createReadableWritable(Rows::ChgLimit5Current(), 1000.0);
        Executable<UnixDate> SET_RTC = UnixDate::createExecutable(Rows::SetRTC());
        ReadableWritable<Integer> IDLE_TIMEOUT = Integer::createReadableWritable(Rows::IdleTimeout());
        Executable<Boolean> CHARGING_ENABLE = Boolean::createExecutable(Rows::ChargingEnable());
        Readable<Double> DISCHARGE_RATE_EVOLUTION = Double::createReadable(Rows::DischargeRateEvolution(), 10.0);
        Readable<Double> TOTAL_ENERGY_THROUGHPUT = Double::createReadable(Rows::TotalEnergyThroughput(), 0.01);
        Readable<Integer> TOTAL_CAPACITY_THROUGHPUT = Integer::createReadable(Rows::TotalCapacityThroughput());
        ReadableWritable<Integer> MAX_CHARGE_SOC = Integer::createReadableWritable(Rows::MaxChargeSoc());
        ReadableWritable<Integer> DESIGN_CAPACITY = Integer::createReadableWritable(Rows::DesignCapacity());
        ReadableWritable<Integer> MAX_POWER_OUTPUT = Integer::createReadableWritable(Rows::MaxPowerOutput());
        Executable<Void> CHARGE_FULL_ONCE = Void::createExecutable(Rows::ChargeFullOnce());
        Executable<Integer> SET_RESERVED_ENERGY = Integer::createExecutable(Rows::SetReservedEnergy());
        Readable<Integer> CHARGING_CYCLES = Integer::createReadable(Rows::ChargingCycles());
        Executable<Boolean> PROHIBIT_HV = Boolean::createExecutable(Rows::ProhibitHv());
    };

    static const Entries &entries();
    static const CommonParameterSet &common() { return entries().common; }
};

template <typename Rows>
const typename PackParameter<Rows>::Entries &PackParameter<Rows>::entries()
{
    // The table is built before the first entry is created (the shared set reaches it first).
    static const Entries built;
    return built;
}

template <typename Rows>
std::vector<const parameters::Parameter *> PackParameter<Rows>::values()
{
    const Entries &e = entries();
    std::vector<const parameters::Parameter *> all = e.common.values();
    all.insert(all.end(), {e.HIGH_VOLTAGE_REQ.get(),
                           e.SEND_LOGS.get(),
                           e.TEST_CHARGE_FET_CTRL_REQ.get(),
                           e.TEST_DISCHARGE_FET_CTRL_REQ.get(),
                           e.TEST_PRE_DISCHARGE_FET_CTRL_REQ.get(),
                           e.TEST_CHARGE_DISCHARGE_FET_CTRL_REQ.get(),
                           e.TEST_AUX_12V_CTRL_REQ.get(),
                           e.TEST_LED_ANIMATION_REQ.get(),
                           e.CELL_CONFIG_PARALLEL.get(),
                           e.CELL_CONFIG_SERIAL.get(),
                           e.CHG_LIMIT1_TEMP_MAX.get(),
                           e.CHG_LIMIT1_CURRENT.get(),
                           e.CHG_LIMIT2_TEMP_MAX.get(),
                           e.CHG_LIMIT2_CURRENT.get(),
                           e.CHG_LIMIT3_TEMP_MAX.get(),
                           e.CHG_LIMIT3_CURRENT.get(),
                           e.CHG_LIMIT4_TEMP_MAX.get(),
                           e.CHG_LIMIT4_CURRENT.get(),
                           e.CHG_LIMIT5_TEMP_MAX.get(),
                           e.CHG_LIMIT5_CURRENT.get(),
                           e.SET_RTC.get(),
                           e.IDLE_TIMEOUT.get(),
                           e.CHARGING_ENABLE.get(),
                           e.DISCHARGE_RATE_EVOLUTION.get(),
                           e.TOTAL_ENERGY_THROUGHPUT.get(),
                           e.TOTAL_CAPACITY_THROUGHPUT.get(),
                           e.MAX_CHARGE_SOC.get(),
                           e.DESIGN_CAPACITY.get(),
                           e.MAX_POWER_OUTPUT.get(),
                           e.CHARGE_FULL_ONCE.get(),
                           e.SET_RESERVED_ENERGY.get(),
                           e.CHARGING_CYCLES.get(),
                           e.PROHIBIT_HV.get()});
    return all;
}

} // namespace gantrel::kovanta
