#include "utility/TextForms.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace gantrel::utility {

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

void appendPadded(QString& out, long long value, int width)
{
    QString digits = QString::number(value < 0 ? -value : value);
    if (value < 0)
        out += u'-';
    for (qsizetype i = digits.size(); i < width; ++i)
        out += u'0';
    out += digits;
}

void appendOffset(QString& out, int offsetSeconds, bool colon, bool withMinutes)
{
    out += offsetSeconds < 0 ? u'-' : u'+';
    const int total = std::abs(offsetSeconds) / 60;
    appendPadded(out, total / 60, 2);
    if (!withMinutes)
        return;
    if (colon)
        out += u':';
    appendPadded(out, total % 60, 2);
}

// Java's Double.toString / Float.toString form of the shortest round-trip digits of value.
template <typename F>
std::string javaNumberText(F value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    if (value == F(0))
        return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits, as d[.ddd]e[+-]xx.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    std::size_t pos = 0;
    if (sci[0] == '-') {
        out += '-';
        pos = 1;
    }
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = pos; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    int exponent = 0;
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    if (digits.size() == 1) {
        // The form always shows two significant digits; where one digit was enough only because
        // the value is a tiny subnormal, the second is the exact value's (4.9E-324, not 5.0E-324).
        const auto two = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 1);
        const std::string_view rounded(buf, static_cast<std::size_t>(two.ptr - buf));
        const std::size_t p = rounded[0] == '-' ? 1 : 0;
        const std::size_t e = rounded.find('e');
        digits = std::string{rounded[p], rounded[p + 2]};
        std::from_chars(rounded.data() + e + (rounded[e + 1] == '+' ? 2 : 1), rounded.data() + rounded.size(), exponent);
        if (digits[1] == '0')
            digits.resize(1);
    }

    if (exponent >= -3 && exponent < 7) {
        if (exponent >= 0) {
            const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
                out += ".0";
            } else {
                out.append(digits, 0, intDigits);
                out += '.';
                out.append(digits, intDigits, std::string::npos);
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        out += '.';
        if (digits.size() > 1)
            out.append(digits, 1, std::string::npos);
        else
            out += '0';
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

} // namespace

std::string TextForms::doubleTextUtf8(double value)
{
    return javaNumberText(value);
}

std::string TextForms::floatTextUtf8(float value)
{
    return javaNumberText(value);
}

QString TextForms::floatText(float value)
{
    return QString::fromLatin1(floatTextUtf8(value));
}

QString TextForms::doubleText(double value)
{
    return QString::fromLatin1(doubleTextUtf8(value));
}

QString TextForms::monthName(int month, bool abbreviated)
{
    if (month < 1 || month > 12)
        return {};
    const QString name = QString::fromLatin1(kMonths[month - 1]);
    return abbreviated ? name.left(3) : name;
}

QString TextForms::dayName(int dayOfWeek, bool abbreviated)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    const QString name = QString::fromLatin1(kDays[dayOfWeek - 1]);
    return abbreviated ? name.left(3) : name;
}

QString TextForms::formatDateTime(qint64 epochMs, QStringView pattern)
{
    return formatDateTime(QDateTime::fromMSecsSinceEpoch(epochMs), pattern);
}

QString TextForms::formatDateTime(qint64 epochMs, QStringView pattern, const QTimeZone& zone)
{
    if (!zone.isValid())
        return formatDateTime(epochMs, pattern);
    return formatDateTime(QDateTime::fromMSecsSinceEpoch(epochMs, zone), pattern);
}

QString TextForms::formatDateTime(const QDateTime& dt, QStringView pattern)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    const int offset = dt.offsetFromUtc();
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // '' is a quote; 'text' is literal text, with '' inside standing for a quote.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == u'\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                out += pattern[i++];
            }
            if (i >= pattern.size())
                throw std::invalid_argument("Unterminated quote in date pattern");
            ++i;
            continue;
        }
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            out += c;
            ++i;
            continue;
        }
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c)
            ++n;
        const int count = static_cast<int>(n);
        i += n;
        switch (c.unicode()) {
        case 'G':
            out += date.year() > 0 ? QStringLiteral("AD") : QStringLiteral("BC");
            break;
        case 'y':
            if (count == 2)
                appendPadded(out, date.year() % 100, 2);
            else
                appendPadded(out, date.year(), count);
            break;
        case 'M':
        case 'L':
            if (count >= 3)
                out += monthName(date.month(), count == 3);
            else
                appendPadded(out, date.month(), count);
            break;
        case 'd':
            appendPadded(out, date.day(), count);
            break;
        case 'E':
            out += dayName(date.dayOfWeek(), count <= 3);
            break;
        case 'u':
            appendPadded(out, date.dayOfWeek(), count);
            break;
        case 'a':
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case 'H':
            appendPadded(out, time.hour(), count);
            break;
        case 'k':
            appendPadded(out, time.hour() == 0 ? 24 : time.hour(), count);
            break;
        case 'K':
            appendPadded(out, time.hour() % 12, count);
            break;
        case 'h':
            appendPadded(out, time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
            break;
        case 'm':
            appendPadded(out, time.minute(), count);
            break;
        case 's':
            appendPadded(out, time.second(), count);
            break;
        case 'S':
            appendPadded(out, time.msec(), count);
            break;
        case 'z':
            if (count >= 4) {
                const QTimeZone zone = dt.timeZone();
                const QString name =
                    zone.isValid() ? zone.displayName(dt, QTimeZone::LongName, QLocale(QLocale::English)) : QString();
                out += name.isEmpty() ? dt.timeZoneAbbreviation() : name;
            } else {
                out += dt.timeZoneAbbreviation();
            }
            break;
        case 'Z':
            appendOffset(out, offset, false, true);
            break;
        case 'X':
            if (count > 3)
                throw std::invalid_argument("Invalid ISO 8601 zone pattern");
            if (offset == 0)
                out += u'Z';
            else
                appendOffset(out, offset, count == 3, count >= 2);
            break;
        default:
            throw std::invalid_argument(std::string("Illegal date pattern letter '") + char(c.unicode()) + "'");
        }
    }
    return out;
}

} // namespace gantrel::utility
