#include "basic/controllers/kovanta/KovantaLiveDataFields.h"

#include "utility/TextForms.h"

#include <type_traits>
#include <variant>

namespace gantrel::basic::controllers {

namespace {

// DriveUnit_Status: 23 rows, 22 flags.
constexpr std::string_view kDriveUnitStatusRows[] = {"BikeSpeed",         "MotorCtrlState", "SupportMode",
                                                     "WalkAssistState",   "BoostModeState", "SupportSpecialCounter",
                                                     "AverageUserTorque", "PowerSource",    "LightStatus",
                                                     "LightPower",        "MotorStatus",    "MotorSpeed",
                                                     "OutputPower",       "OutputTorque",   "PowerFactor",
                                                     "McuTemp",           "HB1Temp",        "HB2Temp",
                                                     "HB3Temp",           "HighVoltage",    "SupplyVoltage",
                                                     "AvgCadence",        "Odometer"};
constexpr std::string_view kDriveUnitStatusFlags[] = {
    "BatteryAvailable",       "RangeExtenderAvailable",  "ErrorSpeedSensor",
    "ErrorSpeedSensorManip",  "ErrorVCUNotDetected",     "ErrorBatteryNotDetected",
    "ErrorTSNotDetected",     "ErrorPhaseOvercurrent",   "ErrorShaftCalMissing",
    "ErrorCalFail",           "ErrorHVUndervolt",        "ErrorLVUndervolt",
    "ErrorHVMismatch",        "ErrorMCUTempCritical",    "ErrorHBTempCritical",
    "ErrorPhaseCurrMismatch", "ErrorAngleSensMissing",   "ErrorAngleSensFault",
    "ErrorIMUMissing",        "ErrorGearTempSensorMiss", "ErrorGearTempSensorShort",
    "ErrorHBSafetyFault"};
// Battery_Status: 24 rows, 67 flags.
constexpr std::string_view kBatteryStatusRows[] = {"BatteryState",
                                                   "VoltOut",
                                                   "VoltPack",
                                                   "Volt12V",
                                                   "VoltHighCell",
                                                   "VoltLowCell",
                                                   "AvailableEnergy",
                                                   "HvCurrentOut",
                                                   "HvCurrentOutAvg",
                                                   "Current12V",
                                                   "TempCellHighest",
                                                   "TempCellLowest",
                                                   "TempShunt",
                                                   "TempMCU",
                                                   "TempPack",
                                                   "BattRTC",
                                                   "SupportSoC",
                                                   "SoH",
                                                   "SoP",
                                                   "TimeToFull",
                                                   "SoC",
                                                   "TempPSU",
                                                   "TempHSS",
                                                   "RelativeHumidity"};
constexpr std::string_view kBatteryStatusFlags[] = {"ErrorLogExtFlashFault",
                                                    "FatalAfePcbHighTemperature",
                                                    "FatalAfeCellDefect",
                                                    "FatalAfeHvFetDefect",
                                                    "FatalAfeHvFetHighTemperature",
                                                    "FatalAfeBqComm",
                                                    "FatalAfeBqDiagBalFet",
                                                    "FatalAfeBqDiagOpenWire",
                                                    "FatalGenMcuStl",
                                                    "ErrorAfePlausability",
                                                    "WarningAfeLowCellVoltage",
                                                    "WarningAfePcbHighTemperature",
                                                    "WarningAfeHvFetHighTemperature",
                                                    "WarningAfeChgCellLowTemperature",
                                                    "WarningAfeDsgCellLowTemperature",
                                                    "WarningAfeChgCellHighTemperature",
                                                    "WarningAfeDsgCellHighTemperature",
                                                    "WarningAfeHighPackVoltage",
                                                    "WarningAfeHighCellVoltage",
                                                    "WarningAfeDsgShortCircuit",
                                                    "WarningAfeChgOverCurrent",
                                                    "WarningAfeDsgOverCurrent",
                                                    "FatalHumPcbHighTemperature",
                                                    "FatalHumComm",
                                                    "FatalHumWaterIngress",
                                                    "ErrorSysPsu12VOverCurrent",
                                                    "ErrorSysPsu12VFuseBlown",
                                                    "ErrorSysPsu3V3Pgood",
                                                    "ErrorSysPsu5VPgood",
                                                    "ErrorAfeCellImbalance",
                                                    "ErrorHmiRgbDriverFault",
                                                    "ErrorCanTranscieverFault",
                                                    "ErrorAfeHvFuseBlown",
                                                    "WarningBatAlgPredischargeTimeout",
                                                    "WarningBatAlgPredischargeMinVoltage",
                                                    "WarningBatAlgPredischargeShortCircuit",
                                                    "WarningBatAlgPredischargeOverVoltage",
                                                    "WarningHumPcbHighTemperature",
                                                    "ErrorAfePcbLowTemperature",
                                                    "WarningAfeBatteryEmpty",
                                                    "SBChargerConnected",
                                                    "SBChgProhibited",
                                                    "SBDsgProhibited",
                                                    "SBAUXProhibited",
                                                    "SB5VProhibited",
                                                    "SB3V3Prohibited",
                                                    "SBChargingFetStatus",
                                                    "SBDischargeFetStatus",
                                                    "SBPredischargeStatus",
                                                    "SBAUXStatus",
                                                    "SB5VStatus",
                                                    "SB3V3Status",
                                                    "SBCellBalance0",
                                                    "SBCellBalance1",
                                                    "SBCellBalance2",
                                                    "SBCellBalance3",
                                                    "SBCellBalance4",
                                                    "SBCellBalance5",
                                                    "SBCellBalance6",
                                                    "SBCellBalance7",
                                                    "SBCellBalance8",
                                                    "SBCellBalance9",
                                                    "SBCellBalance10",
                                                    "ErrorFsmStateMachine",
                                                    "ErrorFsmInit",
                                                    "ErrorSysPsu12VPgood",
                                                    "ErrorGenMcuPeriphery"};
// VCU_Status: 23 rows, 63 flags.
constexpr std::string_view kVCUStatusRows[] = {"AmbientPressure",
                                               "PowerButtonStatus",
                                               "IntBattVoltage",
                                               "IntBattCurrent",
                                               "ModemState",
                                               "SystemPowerState",
                                               "VcuRTC",
                                               "LteRSRP",
                                               "LteRSRQ",
                                               "LteSNR",
                                               "BleCentralCnt",
                                               "BlePeripheralCnt",
                                               "BlePeripheralRssi",
                                               "ImuPitch",
                                               "ImuRoll",
                                               "AmbientLight",
                                               "AmbientTemp",
                                               "IntBatteryTemp",
                                               "IntBattSOC",
                                               "Elevation",
                                               "EstimatedRange",
                                               "RemoteState",
                                               "State"};
constexpr std::string_view kVCUStatusFlags[] = {"WarningKAdcCat",
                                                "WarningKAmbientLightCat",
                                                "WarningKBacklightCat",
                                                "WarningKBarometerCat",
                                                "WarningKDisplayCat",
                                                "WarningKFileSystemCat",
                                                "WarningKImuCat",
                                                "WarningKMagnetometerCat",
                                                "WarningKRtcCat",
                                                "WarningKTouchCat",
                                                "WarningKNtpDateTimeCat",
                                                "ErrorKGpioInitCat",
                                                "ErrorKPowerSequenceOutputCat",
                                                "WarningKSerialInputCat",
                                                "WarningKInactivityCat",
                                                "WarningKSystemSettingsCat",
                                                "WarningKPowerManagementCat",
                                                "ErrorKEdriveTsBLCat",
                                                "WarningKMainBtnCat",
                                                "WarningKExternalFlashCat",
                                                "WarningKMovementDetectionCat",
                                                "WarningKBleInitConnCat",
                                                "WarningKBleServicesCat",
                                                "WarningKBleFileTransferCat",
                                                "WarningKBleNotifyButtonCat",
                                                "WarningKBleSecurityCat",
                                                "WarningKBleDriverCat",
                                                "ErrorKEdriveInitDriverCat",
                                                "ErrorKEdriveCryptoSecCat",
                                                "ErrorKEdriveCommCat",
                                                "ErrorKEdriveBattBLCat",
                                                "ErrorKEdriveDuBLCat",
                                                "ErrorKEdriveFlashCat",
                                                "WarningKEdriveStatusTimeoutCat",
                                                "WarningKGuiInitCoreCat",
                                                "WarningKGuiLayoutObjectsCat",
                                                "WarningKEventLogMsgCat",
                                                "WarningKRideSessionControlCat",
                                                "WarningKRideSessionFitWriteCat",
                                                "WarningKRideSessionFileOpsCat",
                                                "WarningKNrf9151ModemControlCat",
                                                "WarningKNrf9151NetworkCat",
                                                "WarningKLwm2mSetupConfigCat",
                                                "WarningKLwm2mObjectsEventsCat",
                                                "ErrorKPowerCtrlRegulatorControlCat",
                                                "WarningKPowerCtrlRegulatorMonitorCat",
                                                "WarningKGnssCommConfigCat",
                                                "WarningKGnssNavigationCat",
                                                "ErrorKStateMachineInitCat",
                                                "WarningKStateMachineBehaviourCat",
                                                "WarningKGpioConfCat",
                                                "FatalKPowerSequenceInitCat",
                                                "WarningKPowerSequencePeripheralsCat",
                                                "FatalKPowerCtrlRegulatorInitCat",
                                                "IntBatteryStatDetected",
                                                "IntBatteryStatCompleted",
                                                "IntBatteryStatTrickle",
                                                "IntBatteryStatCC",
                                                "IntBatteryStatCV",
                                                "IntBatteryStatRecharge",
                                                "IntBatteryStatDieTemp",
                                                "IntBatteryStatSupplement",
                                                "AlertMode"};
// ConnectorBracket_Status: 27 rows, 58 flags.
constexpr std::string_view kConnectorBracketStatusRows[] = {
    "ConnectorBracketState", "EXT1NTCTemperature", "EXT2NTCTemperature", "EXT3NTCTemperature", "EXT1Voltage",
    "EXT2Voltage",           "EXT3Voltage",        "EXT4Voltage",        "EXT1Current",        "EXT2Current",
    "EXT3Current",           "EXT4Current",        "EXT1CurrentAverage", "EXT2CurrentAverage", "EXT3CurrentAverage",
    "EXT4CurrentAverage",    "EXT1Power",          "EXT2Power",          "EXT3Power",          "EXT4Power",
    "SYS5V2Voltage",         "PSUEXT1Voltage",     "PSUEXT2Voltage",     "PSUEXT3Voltage",     "EXTCANStatus",
    "SYS12VVoltage",         "SYSVBATVoltage"};
constexpr std::string_view kConnectorBracketStatusFlags[] = {"ErrorAfeBatHvLow",         "ErrorAfeBatHvHigh",
                                                             "ErrorAfeSys12Low",         "ErrorAfeSys12High",
                                                             "ErrorAfe5V2Low",           "ErrorAfe5V2High",
                                                             "ErrorAfeExt1PsuPgood",     "ErrorAfeExt1PsuLow",
                                                             "ErrorAfeExt1PsuHigh",      "ErrorAfeExt1OutPgood",
                                                             "ErrorAfeExt1OutLow",       "ErrorAfeExt1OutHigh",
                                                             "ErrorAfeExt1OverCurrent",  "ErrorAfeExt1HighTemperature",
                                                             "ErrorAfeExt2PsuPgood",     "ErrorAfeExt2PsuLow",
                                                             "ErrorAfeExt2PsuHigh",      "ErrorAfeExt2OutPgood",
                                                             "ErrorAfeExt2OutLow",       "ErrorAfeExt2OutHigh",
                                                             "ErrorAfeExt2OverCurrent",  "ErrorAfeExt2HighTemperature",
                                                             "ErrorAfeExt3PsuPgood",     "ErrorAfeExt3PsuLow",
                                                             "ErrorAfeExt3PsuHigh",      "ErrorAfeExt3OutPgood",
                                                             "ErrorAfeExt3OutLow",       "ErrorAfeExt3OutHigh",
                                                             "ErrorAfeExt3OverCurrent",  "ErrorAfeExt3HighTemperature",
                                                             "ErrorAfeExt4OutLow",       "ErrorAfeExt4OutHigh",
                                                             "ErrorAfeExt4OverCurrent",  "ErrorAfeExt4OutFault",
                                                             "ErrorAfeExt4OutPgood",     "ErrorLogExtFlashFault",
                                                             "ErrorCommMessageUnknown",  "ErrorFsmTransition",
                                                             "SBEXT1EnableStatus",       "SBEXT2EnableStatus",
                                                             "SBEXT3EnableStatus",       "SBEXT4EnableStatus",
                                                             "SBEXT1OutputSwitchPGood",  "SBEXT2OutputSwitchPGood",
                                                             "SBEXT3OutputSwitchPGood",  "SBEXT4OutputSwitchPGood",
                                                             "SBEXT4OutputSwitchFLT",    "SBEXT1PsuProhibited",
                                                             "SBEXT1OutProhibited",      "SBEXT2PsuProhibited",
                                                             "SBEXT2OutProhibited",      "SBEXT3PsuProhibited",
                                                             "SBEXT3OutProhibited",      "SBEXT4Prohibited",
                                                             "SBEXT1CANProhibited",      "SBBatteryActive",
                                                             "SBIntegrationCableActive", "ErrorGenMcuPeriphery"};
// TorqueSensor_Status_auth: 7 rows, 10 flags.
constexpr std::string_view kTorqueSensorStatusAuthRows[] = {
    "Torque", "Status", "Cadence", "PCBTemperature", "OilTemperature", "CadenceTicks", "TorqueTime"};
constexpr std::string_view kTorqueSensorStatusAuthFlags[] = {
    "ErrOverTorque", "ErrSatTorque",     "ErrHwTrq",      "ErrSensTempH", "ErrSensTempL",
    "ErrCadence",    "ErrTrqComparison", "ErrCadenceOOR", "ErrALU",       "ErrMem"};
// Remote_Status: 1 rows, 0 flags.
constexpr std::string_view kRemoteStatusRows[] = {"RemoteBattSOC"};
// VCU_GNSS: 20 rows, 0 flags.
constexpr std::string_view kVCUGNSSRows[] = {
    "UtcTime", "Latitude", "Longitude", "Altitude", "Speed",         "AccuracyEstH", "AccuracyEstV", "SatellitesView",
    "FixType", "HDOP",     "VDOP",      "PDOP",     "SpoofDetState", "JammingState", "AGCmonitor",   "CWsuppression",
    "MaxCNO",  "MinCNO",   "AvgCNO",    "PGA"};
// IntegrationCable_Status: 5 rows, 12 flags.
constexpr std::string_view kIntegrationCableStatusRows[] = {"Status", "SYS12VVoltage", "SYSVBATVoltage",
                                                            "SYSWAKEVoltage", "USBVBUSVoltage"};
constexpr std::string_view kIntegrationCableStatusFlags[] = {"SYS12VEnabled",
                                                             "SYS12VPG",
                                                             "SysWakeState",
                                                             "ErrorFsmStateMachine",
                                                             "ErrorFsmInit",
                                                             "ErrorSysPsu12VPgood",
                                                             "ErrorSysPsu12VUnderVoltage",
                                                             "ErrorSysPsu12VOverVoltage",
                                                             "ErrorCanFault",
                                                             "ErrorUcpdFault",
                                                             "ErrorGenMcuPeriphery",
                                                             "ErrorSysMcuOverTemperature"};
// In the order the page builds the boxes (the holder order).
constexpr KovantaLiveDataFields::Order kOrders[] = {
    {"DriveUnit_Status", kDriveUnitStatusRows, kDriveUnitStatusFlags},
    {"Battery_Status", kBatteryStatusRows, kBatteryStatusFlags},
    {"VCU_Status", kVCUStatusRows, kVCUStatusFlags},
    {"VCU_GNSS", kVCUGNSSRows, {}},
    {"TorqueSensor_Status_auth", kTorqueSensorStatusAuthRows, kTorqueSensorStatusAuthFlags},
    {"Remote_Status", kRemoteStatusRows, {}},
    {"ConnectorBracket_Status", kConnectorBracketStatusRows, kConnectorBracketStatusFlags},
    {"IntegrationCable_Status", kIntegrationCableStatusRows, kIntegrationCableStatusFlags},
};

} // namespace

std::span<const KovantaLiveDataFields::Order> KovantaLiveDataFields::all()
{
    return kOrders;
}

const KovantaLiveDataFields::Order* KovantaLiveDataFields::of(std::string_view frame)
{
    for (const Order& order : kOrders)
        if (order.frame == frame)
            return &order;
    return nullptr;
}

QString KovantaLiveDataFields::valueText(const kovanta::autogenerated::GetterValue& value)
{
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<V, double>)
                return utility::TextForms::doubleText(v);
            else if constexpr (std::is_same_v<V, kovanta::autogenerated::EnumEntry>)
                return QString::fromLatin1(v.name.data(), static_cast<qsizetype>(v.name.size()));
            else
                return QString::number(v);
        },
        value);
}

} // namespace gantrel::basic::controllers
