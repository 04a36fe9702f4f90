#include "core/remote/RemoteCustomerAuthenticator.h"

namespace gantrel::core::remote {

namespace {
std::mutex g_instanceMutex;
std::shared_ptr<RemoteCustomerAuthenticator> g_instance;
} // namespace

std::shared_ptr<RemoteCustomerAuthenticator> RemoteCustomerAuthenticator::getInstance()
{
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance)
        g_instance = std::make_shared<RemoteCustomerAuthenticator>();
    return g_instance;
}

void RemoteCustomerAuthenticator::setInstanceForTesting(std::shared_ptr<RemoteCustomerAuthenticator> instance)
{
    std::lock_guard lock(g_instanceMutex);
    g_instance = std::move(instance);
}

void RemoteCustomerAuthenticator::start(const QString& name, StateListener stateListener, ChatListener chatListener)
{
    Q_UNUSED(name);
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return;
        m_registeredUser.reset();
        m_stateListener = std::move(stateListener);
        m_chatListener = std::move(chatListener);
        m_running = true;
    }
    reportState(ClientState::LOGGING_IN);
    // No remote-support service in this build: the server cannot be reached.
    reportState(ClientState::INTERNET_NOT_AVAILABLE);
}

void RemoteCustomerAuthenticator::acceptRequest(const Session&) {}

void RemoteCustomerAuthenticator::declineRequest(const Session&) {}

void RemoteCustomerAuthenticator::sendMessage(const QString&) {}

void RemoteCustomerAuthenticator::destroy()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_session.reset();
    }
    reportState(ClientState::IDLE);
}

std::optional<Session> RemoteCustomerAuthenticator::getSession() const
{
    std::lock_guard lock(m_mutex);
    return m_session;
}

std::optional<RemoteUser> RemoteCustomerAuthenticator::getRegisteredUser() const
{
    std::lock_guard lock(m_mutex);
    return m_registeredUser;
}

bool RemoteCustomerAuthenticator::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void RemoteCustomerAuthenticator::reportState(ClientState state)
{
    StateListener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_stateListener;
    }
    if (listener)
        listener(state);
}

} // namespace gantrel::core::remote
