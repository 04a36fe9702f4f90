#pragma once
// States of the remote-support client, in ordinal order.

namespace gantrel::core::remote {

enum class ClientState {
    LOGGING_IN,
    LOGGED_IN,
    WAITING_CLIENT_APPROVAL,
    WAITING_SOCKET_CREATION,
    IN_SESSION,
    IN_SESSION_SOCKET,
    INTERNET_NOT_AVAILABLE,
    IDLE,
};

} // namespace gantrel::core::remote
