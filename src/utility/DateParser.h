#pragma once
// Turns a date text typed by a person (several day-first, month-first and year-first forms,
// with or without time and zone, or seconds since the epoch) into a point in time.
//
// The patterns are tried in order; a pattern succeeds when it reads a date from the start of
// the text (text after it is ignored). Fields are read strictly: a value out of its range
// (month 13, 31 April, hour 24, a day-of-week that does not fit the date) fails that pattern
// instead of being carried into the next field, so the next pattern gets its turn.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace gantrel::utility {

class DateParser
{
public:
    // The patterns in the order they are tried.
    static const QStringList& patterns();

    // Milliseconds since the epoch, or nullopt when the text is no date. Times without a zone
    // are read in the process's local time zone; two-digit years fall between 80 years before
    // and 20 years after the first use of the parser.
    static std::optional<qint64> parse(const QString& text);

    // The same with an explicit zone for times without one (an invalid zone means local time) and
    // an explicit reference moment for the two-digit-year window.
    static std::optional<qint64> parse(const QString& text, const QTimeZone& zone, const QDateTime& windowReference);

    // One pattern alone (SimpleDateFormat letters E M d y H m s S Z z X and 'quoted' text).
    static std::optional<qint64> parseWithPattern(const QString& text, const QString& pattern, const QTimeZone& zone,
                                                  const QDateTime& windowReference);
};

} // namespace gantrel::utility
