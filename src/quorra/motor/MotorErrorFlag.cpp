#include "quorra/motor/MotorErrorFlag.h"

#include "quorra/ErrorFlagBits.h"

#include <array>

namespace gantrel::quorra::motor {

namespace {

// Constant-initialised (ready before any code runs); positions and bits are checked by the tests.
constinit const std::array<MotorErrorFlagRow, MotorErrorFlags::Count> kTable{{
    {MotorErrorFlag::MotorErrFlagSpeedSensor, "MotorErrFlagSpeedSensor", EventSeverity::WARNING, 1},
    {MotorErrorFlag::MotorErrFlagSpeedSensorManip, "MotorErrFlagSpeedSensorManip", EventSeverity::WARNING, 2},
    {MotorErrorFlag::MotorErrFlagRemoteNotDetected, "MotorErrFlagRemoteNotDetected", EventSeverity::ERROR, 3},
    {MotorErrorFlag::MotorErrFlagBatteryNotDetected, "MotorErrFlagBatteryNotDetected", EventSeverity::ERROR, 4},
    {MotorErrorFlag::MotorErrFlagTSNotDetected, "MotorErrFlagTSNotDetected", EventSeverity::ERROR, 5},
    {MotorErrorFlag::MotorErrFlagGSNotDetected, "MotorErrFlagGSNotDetected", EventSeverity::WARNING, 6},
    {MotorErrorFlag::MotorErrFlagIoTNotDetected, "MotorErrFlagIoTNotDetected", EventSeverity::WARNING, 7},
    {MotorErrorFlag::MotorErrFlagPhaseOvercurrent, "MotorErrFlagPhaseOvercurrent", EventSeverity::ERROR, 8},
    {MotorErrorFlag::MotorErrFlagShaftCalMissing, "MotorErrFlagShaftCalMissing", EventSeverity::ERROR, 9},
    {MotorErrorFlag::MotorErrFlagCalFail, "MotorErrFlagCalFail", EventSeverity::ERROR, 10},
    {MotorErrorFlag::MotorErrFlagHVUndervolt, "MotorErrFlagHVUndervolt", EventSeverity::ERROR, 11},
    {MotorErrorFlag::MotorErrFlagLVUndervolt, "MotorErrFlagLVUndervolt", EventSeverity::ERROR, 12},
    {MotorErrorFlag::MotorErrFlagHVMismatch, "MotorErrFlagHVMismatch", EventSeverity::ERROR, 13},
    {MotorErrorFlag::MotorErrFlagPCBTempCritical, "MotorErrFlagPCBTempCritical", EventSeverity::ERROR, 14},
    {MotorErrorFlag::MotorErrFlagPhaseCurrMismatch, "MotorErrFlagPhaseCurrMismatch", EventSeverity::ERROR, 15},
    {MotorErrorFlag::MotorErrFlagAngleSensMissing, "MotorErrFlagAngleSensMissing", EventSeverity::ERROR, 16},
    {MotorErrorFlag::MotorErrFlagAngleSensFault, "MotorErrFlagAngleSensFault", EventSeverity::ERROR, 17},
    {MotorErrorFlag::MotorErrFlagIMUMissing, "MotorErrFlagIMUMissing", EventSeverity::ERROR, 18},
    {MotorErrorFlag::MotorErrFlagGearTempSensorMiss, "MotorErrFlagGearTempSensorMiss", EventSeverity::ERROR, 19},
    {MotorErrorFlag::MotorErrFlagGearTempSensorShort, "MotorErrFlagGearTempSensorShort", EventSeverity::ERROR, 20},
    {MotorErrorFlag::MotorErrorFlagIncompatibleMemory, "MotorErrorFlagIncompatibleMemory", EventSeverity::WARNING, 21},
    {MotorErrorFlag::MotorErrorFlagCorruptedMemory, "MotorErrorFlagCorruptedMemory", EventSeverity::ERROR, 22},
    {MotorErrorFlag::MotorErrorFlagDeepSleepCmd, "MotorErrorFlagDeepSleepCmd", EventSeverity::ERROR, 23},
    {MotorErrorFlag::MotorErrorFlagOnTheFlyCalibOK, "MotorErrorFlagOnTheFlyCalibOK", EventSeverity::INFO, 24},
    {MotorErrorFlag::MotorErrorFlagOnTheFlyCalibFail, "MotorErrorFlagOnTheFlyCalibFail", EventSeverity::ERROR, 25},
    {MotorErrorFlag::MotorErrorFlagTSMsgMissing, "MotorErrorFlagTSMsgMissing", EventSeverity::WARNING, 26},
    {MotorErrorFlag::MotorErrorFlagTSHighOffset, "MotorErrorFlagTSHighOffset", EventSeverity::WARNING, 27},
    {MotorErrorFlag::MotorErrorFlagCadenceMissing, "MotorErrorFlagCadenceMissing", EventSeverity::WARNING, 28},
    {MotorErrorFlag::MotorErrorFlagHVShorted, "MotorErrorFlagHVShorted", EventSeverity::ERROR, 29},
    {MotorErrorFlag::MotorErrorFlagNitroNotAvailable, "MotorErrorFlagNitroNotAvailable", EventSeverity::INFO, 30},
    {MotorErrorFlag::MotorErrorFlagSlippingCrank, "MotorErrorFlagSlippingCrank", EventSeverity::WARNING, 31},
    {MotorErrorFlag::MotorErrorFlagDisconnectedCable, "MotorErrorFlagDisconnectedCable", EventSeverity::WARNING, 32},
    {MotorErrorFlag::MotorErrorFlagSpeedSensorIssue, "MotorErrorFlagSpeedSensorIssue", EventSeverity::ERROR, 33},
    {MotorErrorFlag::NotUsed34, "NotUsed34", EventSeverity::NA, 34},
    {MotorErrorFlag::NotUsed35, "NotUsed35", EventSeverity::NA, 35},
    {MotorErrorFlag::NotUsed36, "NotUsed36", EventSeverity::NA, 36},
    {MotorErrorFlag::NotUsed37, "NotUsed37", EventSeverity::NA, 37},
    {MotorErrorFlag::NotUsed38, "NotUsed38", EventSeverity::NA, 38},
    {MotorErrorFlag::NotUsed39, "NotUsed39", EventSeverity::NA, 39},
    {MotorErrorFlag::NotUsed40, "NotUsed40", EventSeverity::NA, 40},
    {MotorErrorFlag::NotUsed41, "NotUsed41", EventSeverity::NA, 41},
    {MotorErrorFlag::NotUsed42, "NotUsed42", EventSeverity::NA, 42},
    {MotorErrorFlag::NotUsed43, "NotUsed43", EventSeverity::NA, 43},
    {MotorErrorFlag::NotUsed44, "NotUsed44", EventSeverity::NA, 44},
    {MotorErrorFlag::NotUsed45, "NotUsed45", EventSeverity::NA, 45},
    {MotorErrorFlag::NotUsed46, "NotUsed46", EventSeverity::NA, 46},
    {MotorErrorFlag::NotUsed47, "NotUsed47", EventSeverity::NA, 47},
    {MotorErrorFlag::NotUsed48, "NotUsed48", EventSeverity::NA, 48},
    {MotorErrorFlag::NotUsed49, "NotUsed49", EventSeverity::NA, 49},
    {MotorErrorFlag::NotUsed50, "NotUsed50", EventSeverity::NA, 50},
    {MotorErrorFlag::NotUsed51, "NotUsed51", EventSeverity::NA, 51},
    {MotorErrorFlag::NotUsed52, "NotUsed52", EventSeverity::NA, 52},
    {MotorErrorFlag::NotUsed53, "NotUsed53", EventSeverity::NA, 53},
    {MotorErrorFlag::NotUsed54, "NotUsed54", EventSeverity::NA, 54},
    {MotorErrorFlag::NotUsed55, "NotUsed55", EventSeverity::NA, 55},
    {MotorErrorFlag::NotUsed56, "NotUsed56", EventSeverity::NA, 56},
    {MotorErrorFlag::NotUsed57, "NotUsed57", EventSeverity::NA, 57},
    {MotorErrorFlag::NotUsed58, "NotUsed58", EventSeverity::NA, 58},
    {MotorErrorFlag::NotUsed59, "NotUsed59", EventSeverity::NA, 59},
    {MotorErrorFlag::NotUsed60, "NotUsed60", EventSeverity::NA, 60},
    {MotorErrorFlag::NotUsed61, "NotUsed61", EventSeverity::NA, 61},
    {MotorErrorFlag::NotUsed62, "NotUsed62", EventSeverity::NA, 62},
    {MotorErrorFlag::NotUsed63, "NotUsed63", EventSeverity::NA, 63},
    {MotorErrorFlag::NotUsed64, "NotUsed64", EventSeverity::NA, 64},
}};

} // namespace

std::span<const MotorErrorFlagRow> MotorErrorFlags::table()
{
    return kTable;
}

const MotorErrorFlagRow &MotorErrorFlags::row(MotorErrorFlag flag)
{
    return kTable[static_cast<std::size_t>(flag) % kTable.size()];
}

QString MotorErrorFlags::getGlobalCode(MotorErrorFlag flag, std::optional<ModuleType> moduleType)
{
    return ErrorFlagBits::globalCode(0, row(flag).getBit(), moduleType);
}

MotorErrorMap MotorErrorFlags::parse(std::span<const std::uint8_t> bits, std::int32_t offset,
                                     std::optional<ModuleType> moduleType)
{
    MotorErrorMap flags;
    if (offset < 0 || offset >= static_cast<std::int32_t>(Count))
        return flags;
    // Only the sequence bits that stand for table positions can be set flags.
    ErrorFlagBits::forEachSet(bits, Count - static_cast<std::size_t>(offset), [&](std::size_t i) {
        const auto flag = static_cast<MotorErrorFlag>(static_cast<std::size_t>(offset) + i);
        flags.emplace(getGlobalCode(flag, moduleType), flag);
    });
    return flags;
}

} // namespace gantrel::quorra::motor
