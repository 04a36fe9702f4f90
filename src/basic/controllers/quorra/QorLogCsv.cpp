#include "basic/controllers/quorra/QorLogCsv.h"

#include "basic/controllers/quorra/QorLogFiltering.h"
#include "basic/controllers/LogCsv.h"

namespace gantrel::basic::controllers {

QString QorLogCsv::field(const QString& text)
{
    return LogCsv::field(text);
}

QByteArray QorLogCsv::toAscii(const QString& text)
{
    return LogCsv::toAscii(text);
}

QByteArray QorLogCsv::build(const QList<quorra::eventlog::Log>& records)
{
    return LogCsv::build(HEADER, records, [](const quorra::eventlog::Log& log, int position) {
        const quorra::Event& event = log.getEvent();
        QStringList fields{QString::number(position),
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
        return fields;
    });
}

} // namespace gantrel::basic::controllers
