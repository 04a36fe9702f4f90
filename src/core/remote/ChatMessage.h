#pragma once
// One chat line of a remote-support session.

#include "core/remote/Session.h"

#include <QString>

#include <cstdint>

namespace gantrel::core::remote {

struct ChatMessage {
    Session session;
    QString text;
    QString senderName;
    std::int64_t time = 0; // milliseconds since the epoch
};

} // namespace gantrel::core::remote
