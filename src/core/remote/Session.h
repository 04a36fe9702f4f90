#pragma once
// A remote-support session as the service reports it. Two sessions are equal when their id and
// both users are; created, clientAccepted and redirected take no part.
#include "core/remote/RemoteUser.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::core::remote {

struct Session
{
    QString id;
    RemoteUser support; // the supporter
    RemoteUser client;  // the customer's tool
    std::int64_t created = 0;
    bool clientAccepted = false;
    bool redirected = false; // the service has put the supporter on the session socket

    friend bool operator==(const Session& a, const Session& b)
    {
        return a.id == b.id && a.support == b.support && a.client == b.client;
    }

    // The session poll's answer: a session object, or nothing for the JSON literal null.
    // RemoteServiceError for text that is not JSON, or JSON of another form.
    static std::optional<Session> fromJson(const QByteArray& body);
};

} // namespace gantrel::core::remote
