#pragma once
// The system's text forms of numbers and dates, shared by every report, file and view writer.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <string>

namespace gantrel::utility {

class TextForms
{
public:
    // Date patterns the system writes (Java SimpleDateFormat letters, English names).
    struct Pattern
    {
        static inline const QString DAY_MONTH_YEAR = QStringLiteral("dd/MM/yyyy");
        static inline const QString DAY_MONTH_YEAR_TAB_TIME = QStringLiteral("dd/MM/yyyy\tHH:mm:ss");
        static inline const QString DAY_MONTH_YEAR_COMMA_TIME = QStringLiteral("dd/MM/yyyy , HH:mm:ss");
        static inline const QString DAY_MONTH_YEAR_COMMA_TIME_12H = QStringLiteral("dd/MM/yyyy , hh:mm a");
        static inline const QString DAY_MONTH_YEAR_TIME_MILLIS = QStringLiteral("dd/MM/yyyy HH:mm:ss.SSS");
        static inline const QString DAY_MONTH_YEAR_TIME_COLON_MILLIS = QStringLiteral("dd/MM/yyyy HH:mm:ss:SSS");
        static inline const QString DAY_MONTH_NAME_YEAR = QStringLiteral("dd MMM yyyy");
        static inline const QString DOTTED_DATE = QStringLiteral("dd.MM.yyyy");
        static inline const QString DOTTED_SHORT_DATE_TIME = QStringLiteral("dd.MM.yy HH:mm:ss");
        static inline const QString ISO_DATE = QStringLiteral("yyyy-MM-dd");
        static inline const QString COMPACT_DATE = QStringLiteral("yyMMdd");
        static inline const QString FILE_STAMP = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
        static inline const QString TIME = QStringLiteral("HH:mm:ss");
        static inline const QString HOURS_MINUTES = QStringLiteral("HH:mm");
        // The form of Java's Date.toString().
        static inline const QString DATE_TO_STRING = QStringLiteral("EEE MMM dd HH:mm:ss zzz yyyy");
    };

    // Shortest text that reads back as the same double, in Java's Double.toString form:
    // plain decimal for 1e-3 <= |v| < 1e7 ("25.0", "0.001", "-3.5"), else computerized
    // scientific notation ("1.0E7", "1.234E-5"); "NaN", "Infinity", "-Infinity", "-0.0".
    static QString doubleText(double value);
    static std::string doubleTextUtf8(double value);
    // The same form for the shortest text that reads back as the same float ("0.1", "1.0E-4").
    static QString floatText(float value);
    static std::string floatTextUtf8(float value);

    // Formats a point in time (milliseconds since the epoch) with a SimpleDateFormat pattern in
    // English: G y M L d E u a H k K h m s S z Z X, 'quoted text' and '' for a quote.
    // Without a zone, the process's local time zone is used. Unknown pattern letters throw
    // std::invalid_argument.
    static QString formatDateTime(qint64 epochMs, QStringView pattern);
    static QString formatDateTime(qint64 epochMs, QStringView pattern, const QTimeZone& zone);
    // The date-time's own zone (local time, UTC, offset or named zone) is used.
    static QString formatDateTime(const QDateTime& dateTime, QStringView pattern);

    // English month and day names (1 = January, 1 = Monday as in Qt).
    static QString monthName(int month, bool abbreviated);
    static QString dayName(int dayOfWeek, bool abbreviated);
};

} // namespace gantrel::utility
