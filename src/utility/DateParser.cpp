#include "utility/DateParser.h"

#include "utility/TextForms.h"

#include <QDate>
#include <QTime>

#include <array>
#include <limits>
#include <vector>

namespace gantrel::utility {

namespace {

struct Token
{
    QChar letter; // null for literal text
    int count = 0;
    QString literal;
};

std::vector<Token> compile(const QString& pattern)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    auto addLiteral = [&](QChar c) {
        if (tokens.empty() || !tokens.back().letter.isNull())
            tokens.push_back(Token{});
        tokens.back().literal += c;
    };
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                addLiteral(u'\'');
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size() && pattern[i] != u'\'')
                addLiteral(pattern[i++]);
            ++i;
            continue;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            int n = 1;
            while (i + n < pattern.size() && pattern[i + n] == c)
                ++n;
            tokens.push_back(Token{c, n, {}});
            i += n;
            continue;
        }
        addLiteral(c);
        ++i;
    }
    return tokens;
}

bool isNumericField(const Token& t)
{
    if (t.letter.isNull())
        return false;
    switch (t.letter.unicode()) {
    case 'y':
    case 'd':
    case 'H':
    case 'm':
    case 's':
    case 'S':
        return true;
    case 'M':
        return t.count <= 2;
    default:
        return false;
    }
}

struct ZoneName
{
    const char* name;
    int offsetMinutes;
};

// English zone names and abbreviations as the system's texts carry them, longest first where
// one is the start of another.
const ZoneName kZoneNames[] = {
    {"Coordinated Universal Time", 0},
    {"Greenwich Mean Time", 0},
    {"Central European Summer Time", 120},
    {"Central European Time", 60},
    {"Eastern European Summer Time", 180},
    {"Eastern European Time", 120},
    {"Western European Summer Time", 60},
    {"Western European Time", 0},
    {"Pacific Daylight Time", -420},
    {"Pacific Standard Time", -480},
    {"Mountain Daylight Time", -360},
    {"Mountain Standard Time", -420},
    {"Central Daylight Time", -300},
    {"Central Standard Time", -360},
    {"Eastern Daylight Time", -240},
    {"Eastern Standard Time", -300},
    {"CEST", 120},
    {"MEST", 120},
    {"EEST", 180},
    {"WEST", 60},
    {"AKST", -540},
    {"AKDT", -480},
    {"AEST", 600},
    {"AEDT", 660},
    {"ACST", 570},
    {"AWST", 480},
    {"NZST", 720},
    {"NZDT", 780},
    {"UTC", 0},
    {"GMT", 0},
    {"CET", 60},
    {"MET", 60},
    {"EET", 120},
    {"WET", 0},
    {"BST", 60},
    {"MSK", 180},
    {"IST", 330},
    {"EST", -300},
    {"EDT", -240},
    {"CST", -360},
    {"CDT", -300},
    {"MST", -420},
    {"MDT", -360},
    {"PST", -480},
    {"PDT", -420},
    {"HST", -600},
    {"JST", 540},
    {"KST", 540},
    {"UT", 0},
};

class Reader
{
public:
    Reader(const QString& text, const QTimeZone& zone, const QDateTime& reference)
        : m_text(text), m_zone(zone), m_reference(reference)
    {
    }

    std::optional<qint64> run(const std::vector<Token>& tokens)
    {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (t.letter.isNull()) {
                if (!QStringView(m_text).mid(m_pos).startsWith(t.literal))
                    return std::nullopt;
                m_pos += t.literal.size();
                continue;
            }
            const bool abutting = i + 1 < tokens.size() && isNumericField(tokens[i + 1]);
            if (!field(t, abutting))
                return std::nullopt;
        }
        return resolve();
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
            ++m_pos;
    }

    // Reads decimal digits (all of them, or at most maxDigits); the digit count goes to length.
    std::optional<long long> digits(int maxDigits, int& length)
    {
        length = 0;
        long long value = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9'
               && (maxDigits <= 0 || length < maxDigits)) {
            if (value < 1'000'000'000'000LL)
                value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
            ++length;
        }
        if (length == 0)
            return std::nullopt;
        return value;
    }

    std::optional<int> ranged(int maxDigits, long long low, long long high)
    {
        int length = 0;
        const auto v = digits(maxDigits, length);
        if (!v || *v < low || *v > high)
            return std::nullopt;
        return static_cast<int>(*v);
    }

    // Case-insensitive match of one of the names at the position; the longest wins.
    std::optional<int> name(const std::array<QString, 12>& longNames, int count, bool shortToo)
    {
        int best = -1;
        qsizetype bestLength = 0;
        const QStringView rest = QStringView(m_text).mid(m_pos);
        for (int i = 0; i < count; ++i) {
            const QString& full = longNames[static_cast<std::size_t>(i)];
            if (rest.startsWith(full, Qt::CaseInsensitive) && full.size() > bestLength) {
                best = i;
                bestLength = full.size();
            }
            if (shortToo) {
                const QStringView abbreviation = QStringView(full).left(3);
                if (rest.startsWith(abbreviation, Qt::CaseInsensitive) && abbreviation.size() > bestLength) {
                    best = i;
                    bestLength = abbreviation.size();
                }
            }
        }
        if (best < 0)
            return std::nullopt;
        m_pos += bestLength;
        return best;
    }

    // [+-]hh, [+-]hhmm or [+-]hh:mm after the sign; minutes of offset.
    std::optional<int> numericOffset(bool colonRequired, bool minutesRequired, bool hoursOneOrTwo)
    {
        if (m_pos >= m_text.size() || (m_text[m_pos] != u'+' && m_text[m_pos] != u'-'))
            return std::nullopt;
        const int sign = m_text[m_pos] == u'-' ? -1 : 1;
        ++m_pos;
        int length = 0;
        const qsizetype start = m_pos;
        auto hours = digits(hoursOneOrTwo ? 2 : 2, length);
        if (!hours || (!hoursOneOrTwo && length != 2))
            return std::nullopt;
        int minutes = 0;
        if (m_pos < m_text.size() && m_text[m_pos] == u':') {
            ++m_pos;
            const auto mm = digits(2, length);
            if (!mm || length != 2)
                return std::nullopt;
            minutes = static_cast<int>(*mm);
        } else if (colonRequired) {
            return std::nullopt;
        } else if (m_pos - start == 2 && m_pos < m_text.size() && m_text[m_pos].isDigit()) {
            const auto mm = digits(2, length);
            if (!mm || length != 2)
                return std::nullopt;
            minutes = static_cast<int>(*mm);
        } else if (minutesRequired) {
            return std::nullopt;
        }
        if (*hours > 23 || minutes > 59)
            return std::nullopt;
        return sign * static_cast<int>(*hours * 60 + minutes);
    }

    // General (names, GMT+hh:mm) and RFC 822 (+hhmm) zones, as 'z' and 'Z' accept them.
    bool generalZone()
    {
        const QStringView rest = QStringView(m_text).mid(m_pos);
        if (rest.startsWith(u"GMT", Qt::CaseInsensitive) || rest.startsWith(u"UTC", Qt::CaseInsensitive)) {
            const qsizetype save = m_pos;
            m_pos += 3;
            if (auto offset = numericOffset(false, false, true)) {
                m_offsetMinutes = *offset;
                return true;
            }
            m_pos = save;
        }
        if (auto offset = numericOffset(false, false, false)) {
            m_offsetMinutes = *offset;
            return true;
        }
        for (const ZoneName& z : kZoneNames) {
            const QLatin1String zoneName(z.name);
            if (rest.startsWith(zoneName, Qt::CaseInsensitive)) {
                m_pos += zoneName.size();
                m_offsetMinutes = z.offsetMinutes;
                return true;
            }
        }
        // The local (or given) zone's own abbreviation, checked once the date is known.
        qsizetype n = 0;
        while (n < rest.size() && rest[n].isLetter())
            ++n;
        if (n < 2)
            return false;
        m_zoneAbbreviation = rest.left(n).toString();
        m_pos += n;
        return true;
    }

    bool isoZone(int count)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == u'Z') {
            ++m_pos;
            m_offsetMinutes = 0;
            return true;
        }
        if (count > 3)
            return false;
        const qsizetype save = m_pos;
        std::optional<int> offset;
        if (count == 1) {
            offset = numericOffset(false, false, false);
            if (offset && m_pos - save != 3)
                offset.reset(); // X is +hh alone
        } else if (count == 2) {
            offset = numericOffset(false, true, false);
            if (offset && m_pos - save != 5)
                offset.reset(); // XX is +hhmm
        } else {
            offset = numericOffset(true, true, false);
        }
        if (!offset)
            return false;
        m_offsetMinutes = *offset;
        return true;
    }

    bool field(const Token& t, bool abutting)
    {
        skipBlanks();
        const int maxDigits = abutting ? t.count : 0;
        switch (t.letter.unicode()) {
        case 'y': {
            int length = 0;
            const auto v = digits(maxDigits, length);
            if (!v)
                return false;
            if (t.count == 4 && length != 4)
                return false;
            if (t.count <= 2 && length == 2) {
                const int startYear = m_reference.date().addYears(-80).year();
                const int ambiguous = startYear % 100;
                m_year = static_cast<int>(*v) + (startYear / 100) * 100 + (*v < ambiguous ? 100 : 0);
                m_ambiguousYear = *v == ambiguous;
            } else {
                if (*v < 1 || *v > 9999)
                    return false;
                m_year = static_cast<int>(*v);
            }
            return true;
        }
        case 'M':
            if (t.count >= 3) {
                static const std::array<QString, 12> months = [] {
                    std::array<QString, 12> a;
                    for (int i = 0; i < 12; ++i)
                        a[static_cast<std::size_t>(i)] = TextForms::monthName(i + 1, false);
                    return a;
                }();
                const auto m = name(months, 12, true);
                if (!m)
                    return false;
                m_month = *m + 1;
                return true;
            } else {
                const auto m = ranged(maxDigits, 1, 12);
                if (!m)
                    return false;
                m_month = *m;
                return true;
            }
        case 'E': {
            static const std::array<QString, 12> days = [] {
                std::array<QString, 12> a;
                for (int i = 0; i < 7; ++i)
                    a[static_cast<std::size_t>(i)] = TextForms::dayName(i + 1, false);
                return a;
            }();
            const auto d = name(days, 7, true);
            if (!d)
                return false;
            m_dayOfWeek = *d + 1;
            return true;
        }
        case 'd': {
            const auto d = ranged(maxDigits, 1, 31);
            if (!d)
                return false;
            m_day = *d;
            return true;
        }
        case 'H': {
            const auto v = ranged(maxDigits, 0, 23);
            if (!v)
                return false;
            m_hour = *v;
            return true;
        }
        case 'm': {
            const auto v = ranged(maxDigits, 0, 59);
            if (!v)
                return false;
            m_minute = *v;
            return true;
        }
        case 's': {
            const auto v = ranged(maxDigits, 0, 59);
            if (!v)
                return false;
            m_second = *v;
            return true;
        }
        case 'S': {
            const auto v = ranged(maxDigits, 0, 999);
            if (!v)
                return false;
            m_millis = *v;
            return true;
        }
        case 'z':
        case 'Z':
            return generalZone();
        case 'X':
            return isoZone(t.count);
        default:
            return false;
        }
    }

    std::optional<qint64> resolve()
    {
        if (!m_year || !m_month)
            return std::nullopt;
        QDate date;
        if (m_day) {
            date = QDate(*m_year, *m_month, *m_day);
            if (!date.isValid())
                return std::nullopt;
            if (m_dayOfWeek && date.dayOfWeek() != *m_dayOfWeek)
                return std::nullopt;
        } else if (m_dayOfWeek) {
            // A weekday and a month alone: that weekday in the month's first week (weeks start
            // on Sunday); a weekday of that week that lies in the previous month fails.
            const QDate first(*m_year, *m_month, 1);
            if (!first.isValid())
                return std::nullopt;
            const int firstSundayBased = first.dayOfWeek() % 7;
            const int wantedSundayBased = *m_dayOfWeek % 7;
            const int day = 1 + wantedSundayBased - firstSundayBased;
            if (day < 1)
                return std::nullopt;
            date = QDate(*m_year, *m_month, day);
        } else {
            date = QDate(*m_year, *m_month, 1);
        }
        const QTime time(m_hour, m_minute, m_second, m_millis);
        if (!date.isValid() || !time.isValid())
            return std::nullopt;

        qint64 result = 0;
        if (m_offsetMinutes) {
            result = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() - qint64(*m_offsetMinutes) * 60'000;
        } else {
            const QDateTime local = m_zone.isValid() ? QDateTime(date, time, m_zone) : QDateTime(date, time);
            // A wall-clock time that the zone skips (a daylight-saving gap) is no date.
            if (!local.isValid() || local.date() != date || local.time() != time)
                return std::nullopt;
            if (m_zoneAbbreviation && local.timeZoneAbbreviation().compare(*m_zoneAbbreviation, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            result = local.toMSecsSinceEpoch();
        }
        if (m_ambiguousYear) {
            const qint64 start = m_reference.addYears(-80).toMSecsSinceEpoch();
            if (result < start) {
                // Same wall-clock date a century later.
                const QDate later = date.addYears(100);
                const qint64 shift = QDateTime(later, time, QTimeZone::utc()).toMSecsSinceEpoch()
                                     - QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
                result += shift;
            }
        }
        return result;
    }

    const QString& m_text;
    QTimeZone m_zone;
    QDateTime m_reference;
    qsizetype m_pos = 0;
    std::optional<int> m_year, m_month, m_day, m_dayOfWeek, m_offsetMinutes;
    std::optional<QString> m_zoneAbbreviation;
    bool m_ambiguousYear = false;
    int m_hour = 0, m_minute = 0, m_second = 0, m_millis = 0;
};

const QDateTime& processReference()
{
    static const QDateTime reference = QDateTime::currentDateTime();
    return reference;
}

} // namespace

const QStringList& DateParser::patterns()
{
    static const QStringList list = {
        QStringLiteral("EEEEE MMMMM yyyy HH:mm:ss.SSSZ"),
        QStringLiteral("EEE MMM dd HH:mm:ss zzz yyyy"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss.SSSZ"),
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ssXXX"),
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"),
        QStringLiteral("yyyy-MM-dd'T'HH:mm.ss'Z'"),
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
        QStringLiteral("yyyy-MM-dd' 'HH:mm:ss"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"),
        QStringLiteral("dd-MM-yyyy"),
        QStringLiteral("MM-dd-yyyy"),
        QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("dd-MM-yy"),
        QStringLiteral("dd.MM.yy HH:mm:ss"),
        QStringLiteral("dd.MM.yy"),
    };
    return list;
}

std::optional<qint64> DateParser::parseWithPattern(const QString& text, const QString& pattern, const QTimeZone& zone,
                                                   const QDateTime& windowReference)
{
    Reader reader(text, zone, windowReference);
    return reader.run(compile(pattern));
}

std::optional<qint64> DateParser::parse(const QString& text)
{
    return parse(text, QTimeZone(), processReference());
}

std::optional<qint64> DateParser::parse(const QString& text, const QTimeZone& zone, const QDateTime& windowReference)
{
    if (text.isNull())
        return std::nullopt;
    static const auto compiled = [] {
        std::vector<std::vector<Token>> all;
        for (const QString& p : patterns())
            all.push_back(compile(p));
        return all;
    }();
    for (const auto& tokens : compiled) {
        Reader reader(text, zone, windowReference);
        if (auto result = reader.run(tokens))
            return result;
    }
    // Seconds since the epoch.
    bool ok = false;
    const qlonglong seconds = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    constexpr qlonglong limit = std::numeric_limits<qint64>::max() / 1000;
    if (seconds > limit || seconds < -limit)
        return std::nullopt;
    return seconds * 1000;
}

} // namespace gantrel::utility
