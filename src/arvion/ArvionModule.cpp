#include "arvion/ArvionModule.h"

#include <QDateTime>

#include <cmath>

namespace gantrel::arvion {

namespace {
QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

template <std::size_t N>
QString nameAt(const std::array<std::string_view, N>& names, std::size_t index)
{
    return index < names.size() ? fromView(names[index]) : QString();
}

// A gregorian date is read leniently, as a calendar set field by field would read it.
QDateTime localDateTime(const ArvionModule::Date& d)
{
    QDateTime t(QDate(d.year, 1, 1), QTime(0, 0), Qt::LocalTime);
    t = t.addMonths(d.month - 1).addDays(d.day - 1);
    return t.addSecs(static_cast<qint64>(d.hour) * 3600 + static_cast<qint64>(d.minute) * 60 + d.second);
}
} // namespace

ArvionModule::Date::Date(int year_, int month_, int day_, int hour_, int minute_, int second_, bool gregorian_)
    : year(year_), month(month_), day(day_), hour(hour_), minute(minute_), second(second_), gregorian(gregorian_)
{
}

QString ArvionModule::Date::getDate() const
{
    if (gregorian)
        return localDateTime(*this).toString(QStringLiteral("dd/MM/yyyy"));
    return QString::asprintf("%02d/%02d/%04d", day, month, year);
}

QString ArvionModule::Date::getTime() const
{
    if (gregorian)
        return localDateTime(*this).toString(QStringLiteral("HH:mm:ss"));
    return QString::asprintf("%02d:%02d:%02d", hour, minute, second);
}

QString ArvionModule::name(MODULE module)
{
    return nameAt(kModuleNames, static_cast<std::size_t>(module));
}
QString ArvionModule::name(InternalState state)
{
    return nameAt(kStateNames, static_cast<std::size_t>(state));
}
QString ArvionModule::name(MODULETYPE type)
{
    return nameAt(kModuleTypeNames, static_cast<std::size_t>(type));
}
QString ArvionModule::name(UserCalibrationSubState subState)
{
    return nameAt(kSubStateNames, static_cast<std::size_t>(subState));
}
QString ArvionModule::name(UserCalibrationError error)
{
    return nameAt(kCalibrationErrorNames, static_cast<std::size_t>(error));
}

QString ArvionModule::toString(LIGHT_SENSOR_PRESETS preset)
{
    const auto index = static_cast<std::size_t>(preset);
    return index < kLightSensorPresets.size() ? fromView(kLightSensorPresets[index].name) : QString();
}

ArvionModule::MODULETYPE ArvionModule::type(MODULE module)
{
    const auto index = static_cast<std::size_t>(module);
    return index < kModules.size() ? kModules[index].type : MODULETYPE::NA;
}

int ArvionModule::typeOrdinal(MODULE module)
{
    const auto index = static_cast<std::size_t>(module);
    return index < kModules.size() ? kModules[index].typeOrdinal : 0;
}

std::optional<ArvionModule::MODULE> ArvionModule::of(int typeCode, int variant)
{
    for (const ModuleRow& row : kModules) {
        if (static_cast<int>(row.type) == typeCode && row.typeOrdinal == variant)
            return row.module;
    }
    return std::nullopt;
}

ArvionModule::InternalState ArvionModule::stateOf(int code)
{
    for (const StateRow& row : kStateCodes) {
        if (row.code == code)
            return row.state;
    }
    return InternalState::NA;
}

ArvionModule::UserCalibrationSubState ArvionModule::subStateOf(int code)
{
    return (code >= 0 && code <= 5) ? static_cast<UserCalibrationSubState>(code) : UserCalibrationSubState::NA;
}

std::optional<ArvionModule::LIGHT_SENSOR_PRESETS> ArvionModule::lightSensorPresetOf(int code)
{
    if (code < 0 || code >= static_cast<int>(kLightSensorPresets.size()))
        return std::nullopt;
    return kLightSensorPresets[static_cast<std::size_t>(code)].preset;
}

std::vector<ArvionModule::UserCalibrationError> ArvionModule::getAllOf(int firstFlags, int secondFlags)
{
    std::vector<UserCalibrationError> out;
    appendAllOf(firstFlags, secondFlags, out);
    return out;
}

void ArvionModule::appendAllOf(int firstFlags, int secondFlags, std::vector<UserCalibrationError>& out)
{
    const int flags[2] = {firstFlags, secondFlags};
    for (const CalibrationErrorBit& row : kCalibrationErrorBits) {
        if ((flags[row.byteIndex] >> row.bit) & 1)
            out.push_back(row.error);
    }
}

char ArvionModule::base64_to_ascii(int v)
{
    v &= 0x3F;
    if (v < 26)
        return static_cast<char>('A' + v);
    if (v < 52)
        return static_cast<char>('a' + (v - 26));
    if (v < 62)
        return static_cast<char>('0' + (v - 52));
    return v == 62 ? '-' : '.';
}

std::optional<QByteArray> ArvionModule::bike_serial_number_process_to_show(const QByteArray& bytes)
{
    if (bytes.size() != 12)
        return std::nullopt;
    const auto form = static_cast<std::uint8_t>(bytes.at(11));
    int length = 0;
    int offset = 0;
    if (form == 1) {
        length = 14;
        offset = 8;
    } else if (form == 2) {
        length = 13;
        offset = 14;
    } else {
        return bytes;
    }
    // The 96-bit number, byte 0 most significant, as two halves: bits 0-63 and 64-95.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (int i = 0; i < 4; ++i)
        high = (high << 8) | static_cast<std::uint8_t>(bytes.at(i));
    for (int i = 4; i < 12; ++i)
        low = (low << 8) | static_cast<std::uint8_t>(bytes.at(i));
    const auto sixBitsAt = [&](int bit) {
        int v = 0;
        for (int k = 0; k < 6; ++k) {
            const int b = bit + k;
            const std::uint64_t word = b < 64 ? low : high;
            const int shift = b < 64 ? b : b - 64;
            v |= static_cast<int>((word >> shift) & 1U) << k;
        }
        return v;
    };
    QByteArray out(length, '\0');
    for (int i = 0; i < length; ++i)
        out[length - 1 - i] = base64_to_ascii(sixBitsAt(offset + 6 * i));
    return out;
}

QString ArvionModule::formatAsciiToString(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.remove(QChar(u'\0'));
    bool ascii = !text.isEmpty();
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            ascii = false;
            break;
        }
    }
    return ascii ? text : QString(bytes.size(), QLatin1Char('0'));
}

double ArvionModule::formatSoftwareVersion(int minor, int major)
{
    const QString text = QString::number(major) + (minor < 10 ? QStringLiteral(".0") : QStringLiteral("."))
                         + QString::number(minor);
    return text.toDouble();
}

int ArvionModule::versionCode(double version)
{
    if (!std::isfinite(version))
        return -1;
    return static_cast<int>(std::lround(version * 100.0));
}

} // namespace gantrel::arvion
