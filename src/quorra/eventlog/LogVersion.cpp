#include "quorra/eventlog/LogVersion.h"

#include "quorra/Event.h"
#include "quorra/eventlog/BooleanSignal.h"
#include "quorra/eventlog/DoubleSignal.h"
#include "quorra/eventlog/EnumSignal.h"
#include "quorra/eventlog/FlagsSignal.h"
#include "quorra/eventlog/IntegerSignal.h"

#include <array>
#include <vector>

namespace gantrel::quorra::eventlog {

namespace {

// One row: the flag, its signals (slot 1 first), and whether only V2 has it.
struct Row
{
    FlagKey flag;
    std::vector<const Signal *> list;
    bool v2Only;
};

const Signal *sig(DoubleSignal::Id id)
{
    return &DoubleSignal::of(id);
}
const Signal *sig(IntegerSignal::Id id)
{
    return &IntegerSignal::of(id);
}
const Signal *sig(EnumSignal::Id id)
{
    return &EnumSignal::of(id);
}
const Signal *sig(FlagsSignal::Id id)
{
    return &FlagsSignal::of(id);
}
const Signal *sig(BooleanSignal::Id id)
{
    return &BooleanSignal::of(id);
}

std::vector<Row> buildRows()
{
    using D = DoubleSignal::Id;
    using I = IntegerSignal::Id;
    using E = EnumSignal::Id;
    using F = FlagsSignal::Id;
    using B = BooleanSignal::Id;
    const auto g = [](int n) { return FlagKey{FlagTable::Generic, static_cast<std::uint8_t>(n)}; };
    const auto m = [](int n) { return FlagKey{FlagTable::Motor, static_cast<std::uint8_t>(n)}; };
    const auto d = [](int n) { return FlagKey{FlagTable::Display, static_cast<std::uint8_t>(n)}; };
    const auto b = [](int n) { return FlagKey{FlagTable::Battery, static_cast<std::uint8_t>(n)}; };

    const std::vector<const Signal *> battVoltages{sig(D::BattStackVoltage), sig(D::BattOutputVoltage),
                                                   sig(D::BattLowestCellVoltage), sig(D::BattHighestCellVoltage),
                                                   sig(E::BattOpMode)};
    const std::vector<const Signal *> battCurrents{sig(D::BattOutCurrent), sig(D::BattAvrOutCurrent), sig(E::BattOpMode)};
    const std::vector<const Signal *> battTemps{sig(D::BattHighestCellTemp), sig(D::BattLowestCellTemp),
                                                sig(D::BattHighestMFetTemp), sig(D::BattBMSBoardTemp),
                                                sig(E::BattOpMode)};
    const std::vector<const Signal *> motorTemps{sig(D::MotorVoltageL), sig(I::MotorMcuTemp), sig(D::MotorBoardTemp),
                                                 sig(D::GearTemp)};
    const std::vector<const Signal *> memory{sig(D::MotorVoltageL), sig(E::BikeSMState), sig(D::MotorTorque),
                                             sig(I::MotorSpeed)};
    const std::vector<const Signal *> calib{sig(D::Cadence),     sig(D::UserTorqueAvg), sig(D::BikeSpeed),
                                            sig(D::MotorTorque), sig(I::MotorSpeed),    sig(D::MotorVoltageH)};
    const std::vector<const Signal *> voltageL{sig(D::MotorVoltageL)};
    const std::vector<const Signal *> undervolt{sig(D::MotorVoltageL), sig(D::MotorVoltageH), sig(D::BattOutputVoltage),
                                                sig(E::DispUSBStatus), sig(E::LightStatus)};
    const std::vector<const Signal *> torqueOffset{sig(D::UserTorqueAvg), sig(D::UserTorque), sig(D::MotorTorque),
                                                   sig(I::MotorSpeed), sig(D::BikeSpeed)};
    const std::vector<const Signal *> crank{sig(D::UserTorqueAvg), sig(D::Cadence), sig(D::MotorTorque),
                                            sig(I::MotorSpeed), sig(D::BikeSpeed)};
    const std::vector<const Signal *> canState{sig(D::MotorVoltageL), sig(D::ADCVBus), sig(I::USBConn)};

    std::vector<Row> rows{
        // Rows of both layouts.
        {g(0),
         {sig(I::DispMCUTemp), sig(D::BattOutputVoltage), sig(E::BattOpMode), sig(I::BattSoC), sig(E::DispUSBStatus)},
         false},
        {m(1),
         {sig(D::BikeSpeed), sig(I::MotorMcuTemp), sig(D::MotorBoardTemp), sig(D::WheelAccTickPeriod), sig(D::Cadence),
          sig(D::UserTorqueAvg)},
         false},
        {m(3), voltageL, false},
        {m(4), voltageL, false},
        {m(5), {sig(B::MotorSwitch5V), sig(D::GearTemp), sig(E::BikeSMState)}, false},
        {m(6), voltageL, false},
        {m(7), voltageL, false},
        {m(12), undervolt, false},
        {m(14),
         {sig(D::MotorVoltageL), sig(I::MotorMcuTemp), sig(D::MotorBoardTemp), sig(D::GearTemp), sig(E::LightStatus)},
         false},
        {m(18),
         {sig(D::MotorVoltageL), sig(I::MotorMcuTemp), sig(D::MotorBoardTemp), sig(D::GearTemp), sig(E::BikeSMState),
          sig(E::LightStatus)},
         false},
        {m(19), motorTemps, false},
        {m(20), motorTemps, false},
        {m(21), memory, false},
        {m(22), memory, false},
        {m(23),
         {sig(D::MotorVoltageL), sig(E::BikeSMState), sig(E::BattOpMode), sig(B::DispStatus), sig(D::CtrlVoltage)},
         false},
        {m(24), calib, false},
        {m(25), calib, false},
        {m(26),
         {sig(D::MotorVoltageL), sig(B::MotorSwitch5V), sig(D::GearTemp), sig(D::MotorTorque), sig(I::MotorSpeed),
          sig(D::UserTorqueAvg)},
         false},
        {d(1), {sig(I::DispMCUTemp), sig(E::SensorPart), sig(E::SensorManufacturer), sig(E::ALSModuleError)}, false},
        {d(3), {sig(I::DispMCUTemp), sig(I::DispCANStatus), sig(I::DispCANControl)}, false},
        {d(6), {sig(I::DispMCUTemp), sig(D::ADCVBus), sig(E::DispUSBStatus), sig(B::VBusPowerState)}, false},
        {d(8), {sig(I::DispMCUTemp), sig(D::ControlVoltage), sig(F::TSFlag0), sig(D::Cadence)}, false},
        {d(9), {sig(I::DispMCUTemp), sig(D::ControlVoltage), sig(D::ADCVBus), sig(I::BLEConnectionCount)}, false},
        {d(33), {sig(I::DispMCUTemp), sig(D::BattOutputVoltage), sig(D::BattOutCurrent)}, false},
        {d(34), {sig(I::DispMCUTemp), sig(E::ControlType), sig(D::BattOutCurrent)}, false},
        {b(1), battVoltages, false},
        {b(2), battVoltages, false},
        {b(3), battCurrents, false},
        {b(4), battCurrents, false},
        {b(5), battCurrents, false},
        {b(6), battVoltages, false},
        {b(7), battVoltages, false},
        {b(8), battVoltages, false},
        {b(9), battTemps, false},
        {b(10), battTemps, false},
        {b(11), battTemps, false},
        {b(12), battTemps, false},
        {b(13), battTemps, false},
        {b(14), battTemps, false},
        {b(15), {sig(E::BattOpMode)}, false},
        {b(16), battVoltages, false},
        {b(17), battVoltages, false},
        {b(18), {sig(F::BattStatusFlags0), sig(E::BattOpMode)}, false},
        {b(19), {sig(F::BattStatusFlags0), sig(E::BattOpMode)}, false},
        {b(20), battCurrents, false},
        {b(21), {sig(F::BattStatusFlags0), sig(E::BattOpMode)}, false},
        {b(22), battTemps, false},
        {b(23),
         {sig(D::BattHighestCellTemp), sig(D::BattLowestCellTemp), sig(D::BattHighestMFetTemp),
          sig(D::BattBMSBoardTemp), sig(E::BattOpMode), sig(D::BattAvrOutCurrent)},
         false},
        {b(24), {sig(E::BattOpMode)}, false},
        // Rows only V2 has.
        {m(11), undervolt, true},
        {m(27), torqueOffset, true},
        {m(28), torqueOffset, true},
        {m(29),
         {sig(D::MotorVoltageL), sig(D::BattOutputVoltage), sig(D::BattOutCurrent), sig(D::BattAvrOutCurrent),
          sig(D::BattStackVoltage), sig(E::BattOpMode)},
         true},
        {m(30), {sig(I::BattSoC), sig(D::BattOutputVoltage), sig(E::SupportLevel), sig(D::BikeSpeed)}, true},
        {m(31), crank, true},
        {m(32),
         {sig(D::MotorVoltageL), sig(D::BattOutputVoltage), sig(D::BattOutCurrent), sig(D::BattAvrOutCurrent),
          sig(I::BattSoC), sig(E::BattOpMode)},
         true},
        {m(33), crank, true},
        {d(35),
         {sig(D::MotorVoltageL), sig(I::DispMCUTemp), sig(D::ADCVBus), sig(I::USBConn), sig(B::VBusPowerState)},
         true},
        {d(51),
         {sig(D::MotorVoltageL), sig(D::BattStackVoltage), sig(D::BattOutputVoltage), sig(D::BattLowestCellVoltage),
          sig(D::BattHighestCellVoltage), sig(E::BattOpMode)},
         true},
        {d(52), canState, true},
        {d(53), canState, true},
    };
    return rows;
}

// The rows by flag, one slot per table and number (0 to 64), for a lookup without a search.
struct Index
{
    std::vector<Row> rows = buildRows();
    std::array<std::array<const Row *, 65>, 5> byFlag{};

    Index()
    {
        for (const Row &row : rows)
            byFlag[static_cast<std::size_t>(row.flag.table)][row.flag.number] = &row;
    }
};

const Index &index()
{
    static const Index table;
    return table;
}

} // namespace

std::int64_t LogVersions::loggerStartVersion(LogVersion version)
{
    return version == LogVersion::V2 ? V2_START : V1_START;
}

LogVersion LogVersions::getLogVersion(std::int64_t version)
{
    constexpr std::array<LogVersion, 2> newestFirst{LogVersion::V2, LogVersion::V1};
    for (LogVersion v : newestFirst)
        if (loggerStartVersion(v) <= version)
            return v;
    return LogVersion::V1;
}

std::span<const Signal *const> LogVersions::getSignalsForEvent(LogVersion version, const Event &event)
{
    const std::optional<FlagKey> flag = event.getFlagKey();
    if (!flag)
        return {};
    if (flag->number > 64)
        return {};
    const Row *row = index().byFlag[static_cast<std::size_t>(flag->table)][flag->number];
    if (!row || (row->v2Only && version != LogVersion::V2))
        return {};
    return row->list;
}

QString LogVersions::toString(LogVersion version)
{
    return version == LogVersion::V2 ? QStringLiteral("V2") : QStringLiteral("V1");
}

} // namespace gantrel::quorra::eventlog
