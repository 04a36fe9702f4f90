#pragma once
// The motor's 64 error flags: the bit words of its two error frames, with a severity per bit
// and the six-digit global code under which pages and the event log show a set flag.
#include "quorra/ErrorFlagRow.h"
#include "quorra/ModuleType.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>

namespace gantrel::quorra::motor {

// Declaration order is the bit order: the flag with bit number n sits at position n - 1.
enum class MotorErrorFlag : std::uint8_t {
    MotorErrFlagSpeedSensor,
    MotorErrFlagSpeedSensorManip,
    MotorErrFlagRemoteNotDetected,
    MotorErrFlagBatteryNotDetected,
    MotorErrFlagTSNotDetected,
    MotorErrFlagGSNotDetected,
    MotorErrFlagIoTNotDetected,
    MotorErrFlagPhaseOvercurrent,
    MotorErrFlagShaftCalMissing,
    MotorErrFlagCalFail,
    MotorErrFlagHVUndervolt,
    MotorErrFlagLVUndervolt,
    MotorErrFlagHVMismatch,
    MotorErrFlagPCBTempCritical,
    MotorErrFlagPhaseCurrMismatch,
    MotorErrFlagAngleSensMissing,
    MotorErrFlagAngleSensFault,
    MotorErrFlagIMUMissing,
    MotorErrFlagGearTempSensorMiss,
    MotorErrFlagGearTempSensorShort,
    MotorErrorFlagIncompatibleMemory,
    MotorErrorFlagCorruptedMemory,
    MotorErrorFlagDeepSleepCmd,
    MotorErrorFlagOnTheFlyCalibOK,
    MotorErrorFlagOnTheFlyCalibFail,
    MotorErrorFlagTSMsgMissing,
    MotorErrorFlagTSHighOffset,
    MotorErrorFlagCadenceMissing,
    MotorErrorFlagHVShorted,
    MotorErrorFlagNitroNotAvailable,
    MotorErrorFlagSlippingCrank,
    MotorErrorFlagDisconnectedCable,
    MotorErrorFlagSpeedSensorIssue,
    NotUsed34,
    NotUsed35,
    NotUsed36,
    NotUsed37,
    NotUsed38,
    NotUsed39,
    NotUsed40,
    NotUsed41,
    NotUsed42,
    NotUsed43,
    NotUsed44,
    NotUsed45,
    NotUsed46,
    NotUsed47,
    NotUsed48,
    NotUsed49,
    NotUsed50,
    NotUsed51,
    NotUsed52,
    NotUsed53,
    NotUsed54,
    NotUsed55,
    NotUsed56,
    NotUsed57,
    NotUsed58,
    NotUsed59,
    NotUsed60,
    NotUsed61,
    NotUsed62,
    NotUsed63,
    NotUsed64,
};

// One row of the flag table.
using MotorErrorFlagRow = ErrorFlagRow<MotorErrorFlag>;

// Set flags by global code.
using MotorErrorMap = std::map<QString, MotorErrorFlag>;

class MotorErrorFlags
{
public:
    MotorErrorFlags() = delete;

    static constexpr std::size_t Count = 64;

    static std::span<const MotorErrorFlagRow> table();
    static const MotorErrorFlagRow &row(MotorErrorFlag flag);

    // "6", the module type's code as two digits ("99" when absent or NA), "0" for the motor's
    // table, the flag's bit number as two digits: MotorErrFlagTSNotDetected on a MOTOR_G4 is
    // "600005".
    static QString getGlobalCode(MotorErrorFlag flag, std::optional<ModuleType> moduleType);

    // The flags whose bits are set in the payload, read as a little-endian bit sequence (bit k
    // is bit k mod 8 of byte k div 8) whose bit 0 stands for table position `offset`; positions
    // outside the table are ignored. Never fails; an empty payload gives an empty map.
    static MotorErrorMap parse(std::span<const std::uint8_t> bits, std::int32_t offset,
                               std::optional<ModuleType> moduleType);
};

inline QString toString(MotorErrorFlag flag)
{
    const std::string_view n = MotorErrorFlags::row(flag).name();
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::motor
