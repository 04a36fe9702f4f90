#pragma once
// The supporter's remote operations on the bike during a session, run by the family whose bike
// it is (RemoteBike::makeOperations): each one arrives on the session socket and is queued; the
// frames the bike sends through the CAN relay are delivered to them as well.
//
// Threads: queue comes from the socket's thread, deliver from the CAN relay's threads.
#include "connectivity/CANMessage.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace gantrel::connectivity::remote {
class ParasiteCAN;
class RelayOwner;
} // namespace gantrel::connectivity::remote

namespace gantrel::core::remote {

class RemoteSessionSocket;

class RemoteOperations
{
public:
    // What the operations run in: the CAN relay and its owner (the bus is written as the owner),
    // the session socket for the answers, whether the session still runs, and a reference to
    // whoever owns these operations, held while a run is under way.
    struct Context
    {
        std::shared_ptr<connectivity::remote::ParasiteCAN> relay;
        const connectivity::remote::RelayOwner* owner = nullptr;
        std::shared_ptr<RemoteSessionSocket> socket;
        std::function<bool()> running;
        std::function<std::shared_ptr<const void>()> holdOwner;
    };

    virtual ~RemoteOperations() = default;

    // On the socket's thread: takes an operation (its code and arguments) into the queue.
    virtual void queue(const QByteArray& payload) = 0;
    // A frame the bike sent through the relay.
    virtual void deliver(const connectivity::CANMessage& message) = 0;
};

} // namespace gantrel::core::remote
