#pragma once
// The remote-support client's calls to the service's API (HTTPS, the pinned service certificate,
// the client certificate): the registration of the customer's tool, the session poll, the
// customer's answer to a session request, and what the service's answers mean.
//
// Thread-safe: it holds only what it was built with, and each call opens a connection of its own.
#include "core/auth/AuthRoles.h"
#include "core/helpers/http/HttpClient.h"
#include "core/remote/RemoteUser.h"
#include "core/remote/Session.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace gantrel::core::remote {

class RemoteRegistration
{
public:
    // Largest answer body of the service taken (a user or a session is a few hundred bytes).
    static constexpr qint64 MAX_ANSWER_SIZE = 64 * 1024;

    struct Options
    {
        QString host;
        quint16 port = 0;
        QByteArray challenge;
        auth::AuthRoles role = auth::AuthRoles::BASIC;
        QString version;
        std::chrono::milliseconds wait{3000}; // each call
    };

    // What a call came back with.
    enum class Outcome {
        ANSWERED,             // the service answered; the value is what it said
        NO_ANSWER,            // not reachable, refused, timed out, over its bound or not understood
        REGISTRATION_DROPPED, // the service no longer knows the client (www-authorization)
    };
    struct Registration
    {
        Outcome outcome = Outcome::NO_ANSWER;
        std::optional<RemoteUser> user; // none when the service answered null
    };
    struct SessionPoll
    {
        Outcome outcome = Outcome::NO_ANSWER;
        std::optional<Session> session; // none when no session is offered
    };

    RemoteRegistration(Options options, std::shared_ptr<const helpers::http::TlsContext> trust);

    // The user agent of the calls: "SUPERUSER", "SERVICE" or the role's name, then "-gantrel/"
    // and the version.
    static QString userAgent(auth::AuthRoles role, const QString& version);

    // POST /users/register with the challenge and the customer's name (keys in that order).
    Registration registerClient(const QString& name) const;
    // GET /users/session for the registered client.
    SessionPoll pollSession(const QString& clientId) const;
    // The customer's answer to a session request, sent without waiting (its outcome shows in the
    // next poll).
    void acceptSession(const QString& clientId, const QString& sessionId) const;
    void declineSession(const QString& clientId, const QString& sessionId) const;

private:
    helpers::http::HttpClient::Request request(const QByteArray& method, const QString& path) const;
    // The answer, or none with the outcome that says why.
    std::optional<helpers::http::HttpClient::Answer> send(const helpers::http::HttpClient::Request& call,
                                                          Outcome& outcome) const;
    void sendWithoutWaiting(helpers::http::HttpClient::Request call) const;

    const Options m_options;
    const std::shared_ptr<const helpers::http::TlsContext> m_trust;
};

} // namespace gantrel::core::remote
