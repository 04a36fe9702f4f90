#pragma once
// The event-log CSV export's text: an 18-column header, then one line per record (running
// number, code, UTC time, severity, name, state, module type, versions, status, bootloader
// flag, up to six "name: value" telemetry fields). US-ASCII ("?" for anything else), LF line
// ends; a field holding a comma, a double quote or a line break is quoted as RFC 4180 says.
#include "quorra/eventlog/Log.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace gantrel::basic::controllers {

class QorLogCsv
{
public:
    QorLogCsv() = delete;

    static inline const QString HEADER = QStringLiteral(
        "#,Code,DateTime,Severity,Name,Active,DeviceType,FwVersion,HwVersion,DeviceStatus,BootloaderMode,"
        "HMIVersion,Telemetry1,Telemetry2,Telemetry3,Telemetry4,Telemetry5,Telemetry6");

    static QByteArray build(const QList<quorra::eventlog::Log>& records);
    // The field as written: unchanged, or in double quotes with inner quotes doubled.
    static QString field(const QString& text);
    // Characters outside US-ASCII become "?".
    static QByteArray toAscii(const QString& text);
};

} // namespace gantrel::basic::controllers
