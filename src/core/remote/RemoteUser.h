#pragma once
// A user known to the remote-support service: the registered client, and each side of a session.
// Two users are equal when their ids are.
#include <QJsonValue>
#include <QString>

#include <optional>

namespace gantrel::core::remote {

struct RemoteUser
{
    QString id;
    QString name;

    friend bool operator==(const RemoteUser& a, const RemoteUser& b) { return a.id == b.id; }

    // A JSON object with "id" and "name" (texts; a whole number is taken as its decimal text);
    // nothing for JSON null. RemoteServiceError for anything that is not an object or null.
    static std::optional<RemoteUser> fromJson(const QJsonValue& value);
};

} // namespace gantrel::core::remote
