#include "core/remote/RemoteRegistration.h"

#include "core/VertxManager.h"
#include "core/helpers/http/HttpsError.h"
#include "core/remote/RemoteServiceError.h"
#include "utility/OutputConsole.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace gantrel::core::remote {

using helpers::http::HttpClient;

RemoteRegistration::RemoteRegistration(Options options, std::shared_ptr<const helpers::http::TlsContext> trust)
    : m_options(std::move(options)), m_trust(std::move(trust))
{
}

QString RemoteRegistration::userAgent(auth::AuthRoles role, const QString& version)
{
    QString text;
    switch (role) {
    case auth::AuthRoles::VELKO_SUPERUSER:
        text = QStringLiteral("SUPERUSER");
        break;
    case auth::AuthRoles::VELKO_SERVICE:
        text = QStringLiteral("SERVICE");
        break;
    default:
        text = QString::fromLatin1(auth::row(role).name.data(), static_cast<qsizetype>(auth::row(role).name.size()));
    }
    return text + QStringLiteral("-gantrel/") + version;
}

HttpClient::Request RemoteRegistration::request(const QByteArray& method, const QString& path) const
{
    HttpClient::Request call;
    call.method = method;
    call.url = QStringLiteral("https://%1:%2%3").arg(m_options.host).arg(m_options.port).arg(path);
    call.timeout = m_options.wait;
    call.maxBodySize = MAX_ANSWER_SIZE;
    call.freshConnection = true;
    call.headers.append("User-Agent: " + userAgent(m_options.role, m_options.version).toUtf8());
    return call;
}

std::optional<HttpClient::Answer> RemoteRegistration::send(const HttpClient::Request& call, Outcome& outcome) const
{
    outcome = Outcome::NO_ANSWER;
    std::optional<HttpClient::Answer> answer;
    try {
        HttpClient client(m_trust, m_options.wait);
        answer = client.send(call);
    } catch (const helpers::http::HttpsError& e) {
        // Not reachable, refused, timed out or an answer over its bound: no answer.
        if (auto console = utility::OutputConsole::instance())
            console->debugError(QStringLiteral("RemoteCustomerAuthenticator: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (answer->header("www-authorization")) {
        outcome = Outcome::REGISTRATION_DROPPED;
        return std::nullopt;
    }
    outcome = Outcome::ANSWERED;
    return answer;
}

void RemoteRegistration::sendWithoutWaiting(HttpClient::Request call) const
{
    auto trust = m_trust;
    const auto wait = m_options.wait;
    VertxManager::getVertx()->start([trust, wait, call = std::move(call)] {
        try {
            HttpClient client(trust, wait);
            client.send(call);
        } catch (...) {
            // Its outcome shows in the next session poll.
        }
    });
}

RemoteRegistration::Registration RemoteRegistration::registerClient(const QString& name) const
{
    Registration result;
    try {
        auto call = request("POST", QStringLiteral("/users/register"));
        call.headers.append("Content-Type: application/json");
        // Keys in this order: challenge, then name.
        QByteArray body = "{\"challenge\":";
        body += QJsonDocument(QJsonObject{{QStringLiteral("v"), QString::fromLatin1(m_options.challenge)}})
                    .toJson(QJsonDocument::Compact)
                    .mid(5)
                    .chopped(1);
        body += ",\"name\":";
        body += QJsonDocument(QJsonObject{{QStringLiteral("v"), name}}).toJson(QJsonDocument::Compact).mid(5).chopped(1);
        body += "}";
        call.body = body;
        Outcome outcome = Outcome::NO_ANSWER;
        const auto answer = send(call, outcome);
        if (!answer) {
            result.outcome = outcome;
            return result;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(answer->body, &error);
        if (error.error != QJsonParseError::NoError) {
            if (answer->body.trimmed() != "null")
                throw RemoteServiceError("the registration answer is not JSON: " + error.errorString().toStdString());
        } else if (document.isObject()) {
            result.user = RemoteUser::fromJson(document.object());
        } else {
            throw RemoteServiceError("the registration answer is not a JSON object");
        }
        result.outcome = Outcome::ANSWERED;
    } catch (const std::exception& e) {
        if (auto console = utility::OutputConsole::instance())
            console->debugError(QStringLiteral("RemoteCustomerAuthenticator: registerClient: ")
                                + QString::fromUtf8(e.what()));
        return Registration{};
    }
    return result;
}

RemoteRegistration::SessionPoll RemoteRegistration::pollSession(const QString& clientId) const
{
    SessionPoll result;
    auto call = request("GET", QStringLiteral("/users/session"));
    call.headers.append("Authorization: " + clientId.toUtf8());
    const auto answer = send(call, result.outcome);
    if (answer)
        result.session = Session::fromJson(answer->body);
    return result;
}

void RemoteRegistration::acceptSession(const QString& clientId, const QString& sessionId) const
{
    auto call = request("GET", QStringLiteral("/users/session/accept/")
                                   + QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
    call.headers.append("Authorization: " + clientId.toUtf8());
    sendWithoutWaiting(std::move(call));
}

void RemoteRegistration::declineSession(const QString& clientId, const QString& sessionId) const
{
    auto call = request("GET", QStringLiteral("/users/session/decline/")
                                   + QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
    call.headers.append("Authorization: " + clientId.toUtf8());
    sendWithoutWaiting(std::move(call));
}

} // namespace gantrel::core::remote
