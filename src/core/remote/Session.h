#pragma once
// A remote-support session offered by the server.

#include "core/remote/RemoteUser.h"

#include <QDateTime>
#include <QString>

namespace gantrel::core::remote {

struct Session {
    QString id;
    RemoteUser support; // the support engineer
    QString client;
    QDateTime creationTime;
    bool clientAccepted = false;
};

} // namespace gantrel::core::remote
