#pragma once
// Texts and numbers of the first-generation unit's raw values: speeds, torque, cadence, power,
// unit conversions, packed dates and times, component type names, unit states, and the fault and
// diagnosis texts. Every operation is static, shares no mutable state and may run on any thread.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/DiagnosisData.h"
#include "core/auth/AuthRoles.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace gantrel::core::helpers {

class ValueFormatter
{
public:
    using MODULE = arvion::ArvionModule::MODULE;
    using InternalState = arvion::ArvionModule::InternalState;
    using DiagnosisFault = arvion::torvel::properties::DiagnosisData::DiagnosisFault;

    // ---- numbers (unit-system code: 0 metric, anything else imperial) -----------------------
    static QString formatSpeed(std::int32_t rawSpeed, std::int32_t unitSystem);
    static QString formatMaxSpeed(std::int32_t rawSpeed, std::int32_t unitSystem);
    static QString formatTorque(std::int32_t rawTorque);
    static QString formatCadence(std::int32_t rawCadence);
    static QString formatAveragePower(std::int32_t rawAveragePower);
    static QString formatWattsToPercentage(std::int32_t watts);
    static QString formatLightBrightnesstoPercentage(std::int32_t brightness);
    // The usage record's motor-on time in seconds, as whole hours (truncated toward zero).
    static QString formatMotorOnTimeToh(std::int32_t seconds);

    static std::int32_t format_distance(std::int32_t value, std::int32_t from, std::int32_t to);
    static std::int32_t format_temperature(std::int32_t value, std::int32_t from, std::int32_t to);
    static std::int32_t format_delta_temperature(std::int32_t value, std::int32_t from, std::int32_t to);

    // ---- dates and times (packed dates are yyyymmdd, packed times hhmmss) --------------------
    static QString formatDate(std::int64_t packedDate);
    static QString formatDate(std::int32_t day, std::int32_t month, std::int32_t yearMinus2000);
    static QString formatDate(const QDateTime& pointInTime);
    static QString formatShortDate(std::int64_t packedDate);
    static QString formatLocalDate(std::int64_t packedDate);
    static QString formatLocalDate(const QString& dayMonthYear);
    static QString formatTime(std::int64_t packedTime);
    static QString formatTime(std::int32_t hours, std::int32_t minutes);
    static QString formatTime(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

    // ---- type names and states ---------------------------------------------------------------
    static QString formatTorvelType(MODULE module);
    static QString formatBottomBracketType(MODULE module);
    static QString formatBatteryType(MODULE module);
    static QString formatRemoteType(MODULE module);
    static QString formatTorvelState(InternalState state);

    // ---- faults and diagnosis -------------------------------------------------------------
    // No text (nullopt) for code 0; else the code, " - " and its meaning.
    static std::optional<QString> formatFaultMeaning(std::int32_t faultCode);
    // "Soft Fault" for 1, "Hard Fault" for 2 (in the user's language); no text otherwise.
    static std::optional<QString> formatFaultSeverity(std::int32_t severity);
    // Severity text, ": ", meaning text; a part without text is written empty.
    static QString formatDiagnosisFault(const DiagnosisFault& fault);
    static QString formatSourceOfError(std::int32_t source);
    // The advice body of the source, directly followed by the closing sentence of the role.
    static QString getAdviseForError(std::int32_t source);

    // The bundle key of a fault code ("diagnosis.fault_meaning.unkwnown" for codes without one).
    static QString faultMeaningKey(std::int32_t faultCode);

    // The role the advice depends on: the one Utilities::currentRole reads (set here or there
    // alike; the application hub installs it at start). Without a source the role is BASIC.
    using RoleSource = std::function<auth::AuthRoles()>;
    static void setRoleSource(RoleSource source);
    static auth::AuthRoles currentRole();

    // Decimal text of value rounded half-even to at most maxFractionDigits, decided on the
    // exact binary value of the double (as "#.##" / "#.#" patterns do). Public for tests.
    static QString roundHalfEven(double value, int maxFractionDigits);
    // Nearest whole number, ties upward, decided exactly (not by adding 0.5 in floating point).
    static std::int64_t roundHalfUp(double value);
};

} // namespace gantrel::core::helpers
