#include "core/helpers/brenna/ValueFormatter.h"

#include "core/helpers/Utilities.h"
#include "utility/TextForms.h"

#include <QDate>
#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

namespace gantrel::core::helpers {

namespace {

constexpr double kMetricSpeedFactor = 0.036;
constexpr double kImperialSpeedFactor = 0.0225; // 0.625 times the metric factor, kept as the unit shows it
constexpr double kMilesPerKm = 0.621371;

// Java int arithmetic: wraps on overflow.
std::int32_t wrap32(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// Java's (int) of a long: the low 32 bits.
std::int32_t narrow(std::int64_t value)
{
    return wrap32(value);
}

// The decimal text through a fixed-point pattern, read back, then in the shortest form.
QString decimalText(double value, int maxFractionDigits)
{
    const QString rounded = ValueFormatter::roundHalfEven(value, maxFractionDigits);
    const QByteArray utf8 = rounded.toLatin1();
    double back = 0;
    std::from_chars(utf8.constData(), utf8.constData() + utf8.size(), back);
    return utility::TextForms::doubleText(back);
}

QString printf(const char* format, std::int64_t value)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(value));
    return QString::fromLatin1(buffer, n);
}

// Characters from..to (1-based, inclusive) of text, as far as text has them.
QString chars(const QString& text, int from, int to)
{
    return text.mid(from - 1, to - from + 1);
}

struct FaultRow
{
    std::int32_t code;
    std::string_view key;
};

// Fault codes with a meaning of their own; every other code reads "unkwnown".
constexpr std::array<FaultRow, 75> kFaultTable{{
    {1, "overtemperature_powerboard"},
    {2, "overtemperature_controller"},
    {3, "overtemperature_gearbox"},
    {4, "12v"},
    {5, "can"},
    {6, "can_activity"},
    {7, "driving_motor"},
    {8, "gear_temp_sensor"},
    {9, "rtc"},
    {10, "xab"},
    {11, "36v"},
    {12, "motor_vibration"},
    {13, "calibration_nonlinearity"},
    {14, "bike_moved_during_calibration"},
    {15, "motor_not_calibrated"},
    {16, "bike_position_upsidedown"},
    {17, "battery_motor_36v_mismatch"},
    {18, "battery_internal_36v_mismatch"},
    {19, "battery_wrongly_discharge_state_off"},
    {20, "driver_board_fet_shorted"},
    {21, "fet_check_timeout"},
    {22, "motor_phase_current_wrongly_zero"},
    {23, "motor_phase_current_low"},
    {24, "motor_phase_current_high"},
    {25, "motor_phase_current_wrongly_non_zero"},
    {26, "motor_phase_wrong_current_sign"},
    {27, "motor_phase_check_timeout"},
    {28, "motor_36v_line_shorted"},
    {30, "bottom_bracket_not_detected"},
    {31, "bb"},
    {32, "speed_sensor_not_detected"},
    {33, "bottom_bracket_wrong_wl"},
    {34, "bottom_bracket_wrong_reading"},
    {35, "speed_sensor_manipulation"},
    {36, "bottombracket_wrong_taring"},
    {40, "remote_not_detected"},
    {41, "remote"},
    {51, "battery_not_detected"},
    {52, "battery"},
    {53, "battery_shortcircuit"},
    {54, "battery_overcurrent"},
    {55, "battery_36vstays"},
    {56, "battery_overvoltage"},
    {57, "battery_internal_failure"},
    {58, "battery_management_temp"},
    {59, "battery_undervoltage"},
    {60, "battery_overtemperature"},
    {61, "battery_charge"},
    {62, "battery_undertemperature"},
    {63, "battery_error_state"},
    {64, "battery_capacity"},
    {65, "battery_voltage"},
    {66, "battery_temperature"},
    {70, "status_mutex"},
    {72, "writing_const_flash"},
    {73, "wrong_read_livedata"},
    {74, "watchdog_arm"},
    {76, "i2c_transfer"},
    {77, "logger_active"},
    {78, "software_version"},
    {79, "configuration"},
    {80, "angle_sensor_init_fail"},
    {81, "angle_sensor_zero_writing_fail"},
    {82, "firmware_not_compatible"},
    {83, "firmware_update_in_process"},
    {98, "fault_information"},
    {99, "memory_full"},
    {150, "okapi_not_detected"},
    {151, "okapi_not_enabled_in_configuration"},
    {152, "okapi_not_switching_lights_on"},
    {153, "okapi_not_switching_lights_off"},
    {154, "okapi_light_not_connected"},
    {155, "okapi_light_overcurrent"},
    {156, "okapi_12v_light_too_low"},
    {157, "okapi_mosfet_malfunction"},
}};

struct SourceRow
{
    std::int32_t code;
    std::string_view sourceKey; // below "diagnosis.diagnosis_test_advise.source."
    std::string_view bodyKey;   // below "diagnosis.diagnosis_test_advise."
};

constexpr std::array<SourceRow, 8> kSourceTable{{
    {-2, "", "all_ok"},
    {-1, "unknown", ""},
    {1, "torvel", "source.torvel.body"},
    {2, "torvel_maybe", "source.torvel_maybe.body"},
    {3, "bottom_bracket", "source.bottom_bracket.body"},
    {4, "bottom_bracket_maybe", "source.bottom_bracket_maybe.body"},
    {5, "speed_sensor", "source.speed_sensor.body"},
    {6, "speed_sensor_maybe", "source.speed_sensor_maybe.body"},
}};

const SourceRow* sourceRow(std::int32_t code)
{
    for (const auto& row : kSourceTable) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Looks a key up in the core bundle; a missing key yields the key itself.
QString coreText(const QString& key)
{
    return Utilities::getLocalizedString(BundlePtr(), key, QString());
}

QString text(const QString& key)
{
    return Utilities::getLocalizedString(key, QString());
}

} // namespace

// ---- rounding ------------------------------------------------------------------------------

QString ValueFormatter::roundHalfEven(double value, int maxFractionDigits)
{
    if (!std::isfinite(value))
        return utility::TextForms::doubleText(value);
    // The exact decimal expansion of the double: 1100 fraction digits hold every double exactly.
    std::array<char, 1500> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::fixed, 1100);
    std::string digits(buffer.data(), result.ptr);
    const auto point = digits.find('.');
    std::string integer = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1);
    std::string kept = fraction.substr(0, static_cast<std::size_t>(maxFractionDigits));
    const std::string rest = fraction.substr(static_cast<std::size_t>(maxFractionDigits));

    // Half-even: above half rounds up, exactly half rounds to the even last digit.
    const char first = rest.empty() ? '0' : rest[0];
    const bool restBeyondFirst = rest.size() > 1 && rest.find_first_not_of('0', 1) != std::string::npos;
    std::string all = integer + kept;
    const int lastDigit = all.back() - '0';
    bool up = first > '5' || (first == '5' && (restBeyondFirst || (lastDigit % 2) == 1));
    if (up) {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0) {
            if (all[i] == '9') {
                all[i] = '0';
                --i;
            } else {
                ++all[i];
                break;
            }
        }
        if (i < 0)
            all.insert(all.begin(), '1');
    }
    integer = all.substr(0, all.size() - kept.size());
    kept = all.substr(all.size() - kept.size());
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    const auto firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);
    std::string out = integer;
    if (!kept.empty())
        out += "." + kept;
    if (std::signbit(value))
        out.insert(out.begin(), '-'); // "-0" reads back as -0.0, as the pattern formatter writes it
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

std::int64_t ValueFormatter::roundHalfUp(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    const double floor = std::floor(value);
    // value - floor is exact for doubles of this range.
    return static_cast<std::int64_t>(floor) + ((value - floor) >= 0.5 ? 1 : 0);
}

// ---- numbers -------------------------------------------------------------------------------

QString ValueFormatter::formatSpeed(std::int32_t rawSpeed, std::int32_t unitSystem)
{
    const double factor = unitSystem == 0 ? kMetricSpeedFactor : kImperialSpeedFactor;
    return decimalText(static_cast<double>(rawSpeed) * factor, 2);
}

QString ValueFormatter::formatMaxSpeed(std::int32_t rawSpeed, std::int32_t unitSystem)
{
    const double factor = unitSystem == 0 ? kMetricSpeedFactor : kImperialSpeedFactor;
    return QString::number(roundHalfUp(static_cast<double>(rawSpeed) * factor));
}

QString ValueFormatter::formatTorque(std::int32_t rawTorque)
{
    return decimalText(static_cast<double>(rawTorque) * 0.1, 1);
}

QString ValueFormatter::formatCadence(std::int32_t rawCadence)
{
    return decimalText(static_cast<double>(rawCadence) * 0.1, 1);
}

QString ValueFormatter::formatAveragePower(std::int32_t rawAveragePower)
{
    return QString::number(rawAveragePower / 10);
}

QString ValueFormatter::formatWattsToPercentage(std::int32_t watts)
{
    return QString::number(wrap32(static_cast<std::int64_t>(watts) * 100) / 400);
}

QString ValueFormatter::formatLightBrightnesstoPercentage(std::int32_t brightness)
{
    const float percent = static_cast<float>(wrap32(static_cast<std::int64_t>(brightness) * 100)) / 255.0f;
    // Math.round of a float: nearest int, ties upward, clamped to the int range.
    if (std::isnan(percent))
        return QStringLiteral("0");
    const float floor = std::floor(percent);
    std::int64_t rounded = static_cast<std::int64_t>(floor) + ((percent - floor) >= 0.5f ? 1 : 0);
    rounded = std::clamp<std::int64_t>(rounded, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
    return QString::number(rounded);
}

QString ValueFormatter::formatMotorOnTimeToh(std::int32_t seconds)
{
    // The page and the diagnosis report both show this text: one conversion for both.
    return QString::number(seconds / 3600);
}

std::int32_t ValueFormatter::format_distance(std::int32_t value, std::int32_t from, std::int32_t to)
{
    if (to == from)
        return value;
    const double converted = from == 0 ? value * kMilesPerKm : value / kMilesPerKm;
    return narrow(roundHalfUp(converted));
}

std::int32_t ValueFormatter::format_temperature(std::int32_t value, std::int32_t from, std::int32_t to)
{
    if (to == from)
        return value;
    const double converted = from == 0 ? value * 1.8 + 32 : wrap32(static_cast<std::int64_t>(value) - 32) / 1.8;
    return narrow(roundHalfUp(converted));
}

std::int32_t ValueFormatter::format_delta_temperature(std::int32_t value, std::int32_t from, std::int32_t to)
{
    if (to == from)
        return value;
    const double converted = from == 0 ? value * 1.8 : value / 1.8;
    return narrow(roundHalfUp(converted));
}

// ---- dates and times ----------------------------------------------------------------------

QString ValueFormatter::formatDate(std::int64_t packedDate)
{
    const QString digits = printf("%08lld", packedDate);
    return chars(digits, 7, 8) + u'/' + chars(digits, 5, 6) + u'/' + chars(digits, 1, 4);
}

QString ValueFormatter::formatShortDate(std::int64_t packedDate)
{
    const QString digits = printf("%08lld", packedDate);
    return chars(digits, 7, 8) + u'/' + chars(digits, 5, 6) + u'/' + chars(digits, 3, 4);
}

QString ValueFormatter::formatDate(std::int32_t day, std::int32_t month, std::int32_t yearMinus2000)
{
    return printf("%02lld", day) + u'/' + printf("%02lld", month) + u'/'
           + printf("%04lld", wrap32(static_cast<std::int64_t>(yearMinus2000) + 2000));
}

QString ValueFormatter::formatDate(const QDateTime& pointInTime)
{
    const QDateTime local = pointInTime.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return printf("%02lld", d.day()) + u'/' + printf("%02lld", d.month()) + u'/' + printf("%04lld", d.year()) + u'\t'
           + printf("%02lld", t.hour()) + u':' + printf("%02lld", t.minute()) + u':' + printf("%02lld", t.second());
}

QString ValueFormatter::formatLocalDate(std::int64_t packedDate)
{
    // 20000000 names no calendar date; it is shown as 1111-11-11.
    if (packedDate == 20000000)
        packedDate = 11111111;
    return formatLocalDate(formatDate(packedDate));
}

QString ValueFormatter::formatLocalDate(const QString& dayMonthYear)
{
    // "dd/MM/yyyy": two-digit day and month, a year of four or more digits (1 and up); a day
    // beyond the end of its month moves to the month's last day.
    static const QRegularExpression pattern(QStringLiteral(R"(\A([0-9]{2})/([0-9]{2})/([0-9]{4,9})\z)"));
    const auto match = pattern.match(dayMonthYear);
    if (!match.hasMatch())
        return QStringLiteral("-");
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const qint64 year = match.captured(3).toLongLong();
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1 || year > std::numeric_limits<int>::max())
        return QStringLiteral("-");
    const int lastDay = QDate(static_cast<int>(year), month, 1).daysInMonth();
    const QDate date(static_cast<int>(year), month, std::min(day, lastDay));
    if (!date.isValid())
        return QStringLiteral("-");
    const QString yearText = year > 9999 ? u'+' + QString::number(year) : printf("%04lld", year);
    return yearText + u'-' + printf("%02lld", month) + u'-' + printf("%02lld", date.day());
}

QString ValueFormatter::formatTime(std::int64_t packedTime)
{
    const QString digits = printf("%06lld", packedTime);
    return chars(digits, 1, 2) + u':' + chars(digits, 3, 4) + u':' + chars(digits, 5, 6);
}

QString ValueFormatter::formatTime(std::int32_t hours, std::int32_t minutes)
{
    return printf("%02lld", hours) + u':' + printf("%02lld", minutes);
}

QString ValueFormatter::formatTime(std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
{
    return printf("%02lld", hours) + u':' + printf("%02lld", minutes) + u':' + printf("%02lld", seconds);
}

// ---- type names and states ----------------------------------------------------------------

QString ValueFormatter::formatTorvelType(MODULE module)
{
    switch (module) {
    case MODULE::NA:
        return QStringLiteral("N/A");
    case MODULE::ARVION:
        return QStringLiteral("BRENNA ARVION");
    case MODULE::FERROW:
        return QStringLiteral("BRENNA FERROW");
    case MODULE::PALVIN:
        return QStringLiteral("BRENNA PALVIN");
    default:
        return QString(QLatin1String(""));
    }
}

QString ValueFormatter::formatBottomBracketType(MODULE module)
{
    switch (module) {
    case MODULE::NA:
        return QStringLiteral("N/A");
    case MODULE::BB_BRENNA:
        return QStringLiteral("G1");
    case MODULE::BB_BRENNA_G2:
        return QStringLiteral("G2");
    default:
        return QString(QLatin1String(""));
    }
}

QString ValueFormatter::formatBatteryType(MODULE module)
{
    switch (module) {
    case MODULE::VESSA_250:
        return QStringLiteral("VESSA 250");
    case MODULE::VESSA_250X:
        return QStringLiteral("VESSA 250X");
    default:
        return QStringLiteral("N/A"); // NA and every other row
    }
}

QString ValueFormatter::formatRemoteType(MODULE module)
{
    switch (module) {
    case MODULE::NA:
        return QStringLiteral("N/A");
    case MODULE::REMOTEK:
        return QStringLiteral("Remote k");
    case MODULE::REMOTETZ:
        return QStringLiteral("Remote tZ");
    case MODULE::REMOTEKZ:
        return QStringLiteral("Remote kZ");
    case MODULE::REMOTEMZ:
        return QStringLiteral("Remote mZ");
    default:
        return QString(QLatin1String(""));
    }
}

QString ValueFormatter::formatTorvelState(InternalState state)
{
    const QString name = arvion::ArvionModule::name(state);
    return Utilities::getLocalizedString(name, name);
}

// ---- faults and diagnosis -----------------------------------------------------------------

QString ValueFormatter::faultMeaningKey(std::int32_t faultCode)
{
    for (const auto& row : kFaultTable) {
        if (row.code == faultCode)
            return QStringLiteral("diagnosis.fault_meaning.") + latin1(row.key);
    }
    return QStringLiteral("diagnosis.fault_meaning.unkwnown");
}

std::optional<QString> ValueFormatter::formatFaultMeaning(std::int32_t faultCode)
{
    if (faultCode == 0)
        return std::nullopt;
    return QString::number(faultCode) + QStringLiteral(" - ") + coreText(faultMeaningKey(faultCode));
}

std::optional<QString> ValueFormatter::formatFaultSeverity(std::int32_t severity)
{
    if (severity == 1)
        return coreText(QStringLiteral("diagnosis.soft_fault"));
    if (severity == 2)
        return coreText(QStringLiteral("diagnosis.hard_fault"));
    return std::nullopt;
}

QString ValueFormatter::formatDiagnosisFault(const DiagnosisFault& fault)
{
    return formatFaultSeverity(fault.severity).value_or(QString()) + QStringLiteral(": ")
           + formatFaultMeaning(fault.faultCode).value_or(QString());
}

QString ValueFormatter::formatSourceOfError(std::int32_t source)
{
    const SourceRow* row = sourceRow(source);
    if (row == nullptr || row->sourceKey.empty())
        return QString(QLatin1String(""));
    return text(QStringLiteral("diagnosis.diagnosis_test_advise.source.") + latin1(row->sourceKey));
}

QString ValueFormatter::getAdviseForError(std::int32_t source)
{
    const SourceRow* row = sourceRow(source);
    QString body(QLatin1String(""));
    if (row != nullptr && !row->bodyKey.empty())
        body = text(QStringLiteral("diagnosis.diagnosis_test_advise.") + latin1(row->bodyKey));
    const QString closing = currentRole() == auth::AuthRoles::BASIC
                                ? text(QStringLiteral("diagnosis.diagnosis_test_advise.velko_service_and_dealer"))
                                : text(QStringLiteral("diagnosis.diagnosis_test_advise.velko_service"));
    return body + closing;
}

void ValueFormatter::setRoleSource(RoleSource source)
{
    Utilities::setRoleSource(std::move(source));
}

auth::AuthRoles ValueFormatter::currentRole()
{
    return Utilities::currentRole();
}

} // namespace gantrel::core::helpers
