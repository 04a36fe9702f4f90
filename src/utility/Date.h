#pragma once
// A point in time as milliseconds since 1970-01-01 00:00:00 UTC: the time value of the
// parameter models of every bus family.
#include <QDateTime>
#include <QtGlobal>

namespace gantrel::utility {

struct Date
{
    qint64 msSinceEpoch = 0;

    static Date fromDateTime(const QDateTime &t) { return Date{t.toMSecsSinceEpoch()}; }
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC); }

    friend bool operator==(const Date &, const Date &) = default;
};

} // namespace gantrel::utility
