#include "core/remote/RemoteServiceError.h"
#include "core/remote/RemoteUser.h"

#include <QJsonObject>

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

std::optional<RemoteUser> RemoteUser::fromJson(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        throw RemoteServiceError("a user is not a JSON object");
    const QJsonObject object = value.toObject();
    return RemoteUser{textOf(object.value(QStringLiteral("id"))), textOf(object.value(QStringLiteral("name")))};
}

} // namespace gantrel::core::remote
