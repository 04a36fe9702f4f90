#include "basic/controllers/QorLogCsv.h"

#include "basic/controllers/QorLogFiltering.h"
#include "utility/CsvField.h"

namespace gantrel::basic::controllers {

QString QorLogCsv::field(const QString& text) { return utility::CsvField::quote(text); }

QByteArray QorLogCsv::toAscii(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character, one "?"
        out.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    }
    return out;
}

QByteArray QorLogCsv::build(const QList<quorra::eventlog::Log>& records)
{
    QString text = HEADER + QLatin1Char('\n');
    int n = 0;
    for (const auto& log : records) {
        const quorra::Event& event = log.getEvent();
        QStringList fields{QString::number(++n),
                           event.getCode(),
                           QorLogFiltering::formatDate(log.getDate()),
                           quorra::toString(event.getEventSeverity()),
                           QorLogFiltering::eventName(event),
                           log.isActive() ? QStringLiteral("ON") : QStringLiteral("OFF"),
                           quorra::toString(event.getDeviceType()),
                           log.getDeviceFwVersionString(),
                           QString::number(log.getDeviceHwVersion()),
                           quorra::toString(log.getDeviceStatus()),
                           log.isDeviceInBootloaderMode() ? QStringLiteral("YES") : QStringLiteral("NO"),
                           log.getHmiVersionString()};
        int shown = 0;
        for (const auto& [name, value] : log.getTelemetryFormatted()) {
            if (shown++ == 6)
                break;
            fields.append(name + QStringLiteral(": ") + value);
        }
        while (fields.size() < 18)
            fields.append(QString());
        for (QString& f : fields)
            f = field(f);
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return toAscii(text);
}

} // namespace gantrel::basic::controllers
