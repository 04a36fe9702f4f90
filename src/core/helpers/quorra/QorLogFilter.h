#pragma once
// Decides which Quorra event-log records a user may see: the maker's internal roles see every
// record, every other role only the records whose event code is on a fixed list.
#include "core/auth/AuthRoles.h"
#include "quorra/eventlog/Log.h"

#include <QList>
#include <QSet>
#include <QString>

namespace gantrel::core::helpers {

class QorLogFilter
{
public:
    // A new list, in input order; the input is never changed. Safe from any thread.
    static QList<quorra::eventlog::Log> filterLogsByRole(const QList<quorra::eventlog::Log> &logs, auth::AuthRoles role);

    // The event-code texts a role without the internal mark may see (built once).
    static const QSet<QString> &allowedEventCodes();
};

} // namespace gantrel::core::helpers
