#pragma once
// The CSV text of the event-log exports: a header line, then one line per record, fields joined
// by ",", every line ended by a line feed alone. A field holding a comma, a double quote or a
// line break is quoted as RFC 4180 says; the text is US-ASCII ("?" for anything else).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace gantrel::basic::controllers {

class LogCsv
{
public:
    LogCsv() = delete;

    // fields(record, position) gives a record's fields; position counts from 1.
    template <typename Record, typename Fields>
    static QByteArray build(const QString& header, const QList<Record>& records, Fields&& fields)
    {
        QString text = header + QLatin1Char('\n');
        int position = 0;
        for (const Record& record : records)
            appendLine(text, fields(record, ++position));
        return toAscii(text);
    }

    // The field as written: unchanged, or in double quotes with inner quotes doubled.
    static QString field(const QString& text);
    // Characters outside US-ASCII become "?" (a surrogate pair is one character).
    static QByteArray toAscii(const QString& text);

private:
    static void appendLine(QString& text, QStringList fields);
};

} // namespace gantrel::basic::controllers
