#pragma once
// The remote-support client as the about window drives it: start with the customer's name and
// two listeners, answer the engineer's request, chat, end. The session loop itself (server
// registration, polling, the relay socket) belongs to the remote-support service; this build
// holds its interface and reports that the service cannot be reached.

#include "core/remote/ChatMessage.h"
#include "core/remote/ClientState.h"
#include "core/remote/RemoteUser.h"
#include "core/remote/Session.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace gantrel::core::remote {

class RemoteCustomerAuthenticator
{
public:
    using StateListener = std::function<void(ClientState)>;
    using ChatListener = std::function<void(const ChatMessage&)>;

    virtual ~RemoteCustomerAuthenticator() = default;

    // The process-wide client, created on the first call.
    static std::shared_ptr<RemoteCustomerAuthenticator> getInstance();
    // Tests: replaces the process-wide client (nullptr restores the built-in one on next use).
    static void setInstanceForTesting(std::shared_ptr<RemoteCustomerAuthenticator> instance);

    // Ignored while running; otherwise forgets the registered user, keeps the listeners, reports
    // LOGGING_IN on the calling thread and starts the session loop.
    virtual void start(const QString& name, StateListener stateListener, ChatListener chatListener);
    virtual void acceptRequest(const Session& session);
    virtual void declineRequest(const Session& session);
    virtual void sendMessage(const QString& text);
    // Ends remote support and reports IDLE.
    virtual void destroy();

    virtual std::optional<Session> getSession() const;
    virtual std::optional<RemoteUser> getRegisteredUser() const;
    virtual bool isRunning() const;

protected:
    void reportState(ClientState state);

    mutable std::mutex m_mutex;
    bool m_running = false;
    std::optional<Session> m_session;
    std::optional<RemoteUser> m_registeredUser;
    StateListener m_stateListener;
    ChatListener m_chatListener;
};

} // namespace gantrel::core::remote
