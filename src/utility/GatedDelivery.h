#pragma once
// Delivery of a subscriber's value to a QObject's thread: the call is queued to the context and
// runs there only while the subscription's gate is still open, so it never runs after the
// context is destroyed (its destruction closes the gate) or after the subscription's removal.
#include "utility/SubscriptionGate.h"

#include <QObject>

#include <functional>
#include <memory>

namespace gantrel::utility {

class GatedDelivery
{
public:
    GatedDelivery() = delete;

    // Closes the gate when the context is destroyed. The subscription disconnects the returned
    // link when it is removed, so that the context holds one per live subscription only.
    static QMetaObject::Connection closeWith(const QObject *context, const std::shared_ptr<SubscriptionGate> &gate);
    // Queues call to the context's thread, to run there through the gate.
    static void post(const QObject *context, std::shared_ptr<SubscriptionGate> gate, std::function<void()> call);
};

} // namespace gantrel::utility
