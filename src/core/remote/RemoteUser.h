#pragma once
// A user known to the remote-support server: the customer or the support engineer.

#include <QString>

namespace gantrel::core::remote {

struct RemoteUser {
    QString id;
    QString name;
};

} // namespace gantrel::core::remote
