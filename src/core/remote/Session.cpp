#include "core/remote/RemoteServiceError.h"
#include "core/remote/Session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace gantrel::core::remote {

namespace {

QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
    }
    return QString();
}

} // namespace

std::optional<Session> Session::fromJson(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // QJsonDocument takes no bare literal: "null" is the service's "no session".
        if (body.trimmed() == "null")
            return std::nullopt;
        throw RemoteServiceError("the session answer is not JSON: " + error.errorString().toStdString());
    }
    if (!document.isObject())
        throw RemoteServiceError("the session answer is not a JSON object");
    const QJsonObject object = document.object();
    Session session;
    session.id = textOf(object.value(QStringLiteral("id")));
    session.support = RemoteUser::fromJson(object.value(QStringLiteral("support"))).value_or(RemoteUser{});
    session.client = RemoteUser::fromJson(object.value(QStringLiteral("client"))).value_or(RemoteUser{});
    const QJsonValue created = object.value(QStringLiteral("created"));
    if (created.isDouble() && std::isfinite(created.toDouble()) && std::fabs(created.toDouble()) < 9.2e18)
        session.created = static_cast<std::int64_t>(created.toDouble());
    session.clientAccepted = object.value(QStringLiteral("clientAccepted")).toBool(false);
    session.redirected = object.value(QStringLiteral("redirected")).toBool(false);
    return session;
}

} // namespace gantrel::core::remote
