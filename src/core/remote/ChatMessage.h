#pragma once
// One chat line of a remote-support session. Equal when time, session, text and sender are.
#include "core/remote/Session.h"

#include <QString>

#include <cstdint>

namespace gantrel::core::remote {

struct ChatMessage
{
    Session session;
    QString text;
    RemoteUser sender;     // the supporter for received lines, the client for the customer's own
    std::int64_t time = 0; // milliseconds since the epoch

    friend bool operator==(const ChatMessage& a, const ChatMessage& b)
    {
        return a.time == b.time && a.session == b.session && a.text == b.text && a.sender == b.sender;
    }
};

} // namespace gantrel::core::remote
