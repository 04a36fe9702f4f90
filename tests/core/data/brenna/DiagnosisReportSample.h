#pragma once
// A Brenna unit's records with every value the diagnosis report shows, and the bundles the
// report reads, for the report's suites.
#include "arvion/torvel/properties/LiveData.h"
#include "core/data/brenna/DiagnosisReportInputs.h"
#include "core/helpers/MessageBundle.h"

#include <QByteArray>

namespace gantrel::test::diagnosis_report {

// The core texts the report's formatters look up (meanings, severities, sources, states).
inline const char* kCoreTexts = R"(diagnosis.fault_meaning.overtemperature_powerboard=Overtemperature Powerboard
diagnosis.fault_meaning.overtemperature_controller=Overtemperature Controller
diagnosis.fault_meaning.watchdog_arm=Watchdog arm
diagnosis.fault_meaning.unkwnown=Unknown fault
diagnosis.soft_fault=Soft Fault
diagnosis.hard_fault=Hard Fault
diagnosis.diagnosis_test_advise.source.torvel=Torvel
diagnosis.diagnosis_test_advise.source.bottom_bracket=Bottom Bracket
OPERATIONAL=Operational
)";

// The diagnosis page's texts the report reads.
inline const char* kPageTexts = R"(units.km=km
units.mile=Miles
units.km_h=km/h
units.mile_h=miles/h
units.celsius=°C
units.fahrenheit=°F
diagnosis.diagnosis_test.no_issues=No issues detected
)";

inline core::helpers::BundlePtr pageBundle()
{
    return core::helpers::MessageBundle::parse(QByteArray(kPageTexts));
}

inline arvion::torvel::properties::Fault fault(std::int32_t number, std::int32_t type)
{
    arvion::torvel::properties::Fault f;
    f.faultNumber = number;
    f.type = type;
    f.temperaturePowerBoard = 30;
    f.temperatureChip = 41;
    f.temperatureGearbox = 35;
    f.voltagePower = 36500;
    f.voltageLogic = 12100;
    f.batterySoc = 80;
    f.bottomBracketDetected = 90;
    f.speedSensorDetected = 0;
    f.totalKm = 1234;
    f.torquePedals = 123;
    f.cadencePedals = 605;
    f.wheelTicks = 7;
    f.wheelAccumulatedPeriod = 900;
    f.bikeSpeed = 1000;
    f.supportLevel = 2;
    f.motorSetTorque = 1500;
    f.motorSetMaxSpeed = 4000;
    f.motorPowerFactor = 50;
    f.motorRealTorque = 1400;
    f.motorCurrent = 8000;
    f.motorRpm = 3200;
    f.date = 20240305;
    f.time = 93005;
    return f;
}

inline core::data::DiagnosisReportInputs fullInputs()
{
    using M = arvion::ArvionModule::MODULE;
    core::data::DiagnosisReportInputs in;
    auto& s = in.systemInfo;
    s.torvelVersion = M::ARVION;
    s.bottomBracketVersion = M::BB_BRENNA;
    s.remoteVersion = M::REMOTEKZ;
    s.batteryVersion = M::VESSA_250;
    s.bottomBracketSerialNumber = 12345;
    s.remoteSerialNumber = 22;
    s.batterySerialNumber = 33;
    s.torvelSoftwareVersion = 2.2;
    s.bottomBracketSoftwareVersion = 1.5;
    s.remoteSoftwareVersion = 2.1;
    s.batterySoftwareVersion = 3.0;
    s.bottomBracketHardwareVersion = 2;
    s.remoteHardwareVersion = 7;
    s.batteryHardwareVersion = QStringLiteral("B7");
    auto& p = in.production;
    p.torvelSerialNumber = 12345;
    p.motorSerialNumber = 123456789;
    p.controlBoardSerialNumber = 0;
    p.powerBoardSerialNumber = 555;
    p.controlBoardVersion = 3;
    p.powerBoardVersion = 4;
    p.connectorBoardVersion = 5;
    p.productionYear = 20;
    p.productionMonth = 12;
    p.productionDay = 1;
    p.productionHour = 0;
    p.productionMinute = 0;
    p.productionFacility = 9;
    auto& o = in.oem;
    o.oemSerialNumber = 1;
    o.lockerSerialNumber = 2;
    o.bottomBracketSerialNumber = 3;
    o.remoteSerialNumber = 4;
    o.bikeSerialNumber = QStringLiteral("BIKE-77");
    o.bikeAssemblyYear = 21;
    o.bikeAssemblyMonth = 3;
    o.bikeAssemblyDay = 5;
    o.bikeAssemblyHour = 9;
    o.bikeAssemblyMinute = 5;
    o.bikeAssemblyFacility = 12;
    auto& u = in.usage;
    u.totalMileage = 100;
    u.maxTempPowerBoard = 40;
    u.maxTempControlBoard = -18;
    u.minTempControlBoard = -5;
    u.maxTempGearbox = 50;
    u.averagePower = 1234;
    u.totalMotorOnTime = 7199;
    u.batteryChargeCycles = 42;
    u.maxSpeedWithSupport = 700;
    u.maxSpeedWithoutSupport = 694;
    u.maxSpeedUnderCommand = 500;
    u.serialNumberBottomBracket = {1234567, 0, 3, 4, 5};
    in.remoteOem.bikeName = QStringLiteral("My bike");
    auto& c = in.configuration;
    c.shaftOffset = 10;
    c.wheelDiameter = 2150;
    c.wheelLengthAdjustment = 15;
    c.batteryModeEnabled = true;
    c.remoteEnabled = false;
    c.bikeMaxGearRatio = 3;
    c.logsEnabled = true;
    c.remoteDirection = 1;
    c.maxBikeSpeed = 694;
    c.v12ConnectorBoxEnabled = false;
    c.touchSensitivityPercentage = 50;
    c.remoteRawTouchSensitivity = 1234;
    c.maxMotorRpmNoSs = 4500;
    c.defaultSupportLevel = 2;
    c.maxWattsLevel1 = 200;
    c.maxWattsLevel2 = 300;
    c.maxWattsLevel3 = 400;
    for (int m = 0; m < 3; ++m)
        in.ridingBehaviour[static_cast<std::size_t>(m)] = {100 + 100 * m, 30 + m, 10 + m, 40 + m};
    in.statusSoftwareVersion = 2.2;
    in.bottomBracketUsage.totalMileage = 80;
    in.bottomBracketProduction.productionDay = 5;
    in.bottomBracketProduction.productionMonth = 3;
    in.bottomBracketProduction.productionYear = 21;
    in.bottomBracketOem.keySerialNumber = QStringLiteral("KEY-1");
    in.bottomBracketOem.bikeSerialNumber = QStringLiteral("BB-BIKE");
    in.bottomBracketOem.wheelLength = 2150;
    in.diagnosisFaults = QList<core::data::DiagnosisReportInputs::DiagnosisFault>{{2, 1}, {1, 2}};
    in.sourceOfError = 1;
    in.faultMemory = {fault(1, 1), fault(2, 74)};
    in.batteryRows = {{1, QStringLiteral("05/03/2021"), QStringLiteral("10:11:12"), QStringLiteral("BusI2C")}};
    return in;
}

inline arvion::torvel::properties::LiveDataValues fullLiveData()
{
    arvion::torvel::properties::LiveDataValues l;
    l.voltageLogic = 12000;
    l.voltagePower = 36000;
    l.temperatureControlBoard = 40;
    l.temperatureGearbox = 30;
    l.temperaturePowerBoard = 35;
    l.temperatureBattery = 20;
    l.torqueUser = 125;
    l.cadenceUser = 600;
    l.maxRpmMotorSet = 4000;
    l.torqueMotorSet = 1200;
    l.powerFactorMotor = 7;
    l.supportLevelSet = 2;
    l.currentMotor = 5000;
    l.torqueMotor = 1500;
    l.rpmsMotor = 3000;
    l.motorOutputPower = 250;
    l.batterySoc = 80;
    l.batteryRemainingCapacity = 9000;
    l.batteryCurrentDelivery = 3000;
    l.bikeSpeed = 1000;
    l.lightBrightness = 255;
    l.batteryDischargeSetState = 90;
    l.motorOnSet = 90;
    l.systemActive = 0x15A;
    l.rainModeActivated = 1;
    l.batteryDischargeState = true;
    l.batteryChargeState = false;
    l.bottomBracketDetected = true;
    l.remoteDetected = false;
    l.batteryDetected = true;
    l.v12ConnectorBoxDetected = false;
    l.torvelInternalState = arvion::ArvionModule::InternalState::OPERATIONAL;
    return l;
}

} // namespace gantrel::test::diagnosis_report
