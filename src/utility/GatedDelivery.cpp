#include "utility/GatedDelivery.h"

#include "utility/QueuedCall.h"

namespace gantrel::utility {

QMetaObject::Connection GatedDelivery::closeWith(const QObject *context, const std::shared_ptr<SubscriptionGate> &gate)
{
    return QObject::connect(context, &QObject::destroyed, [gate] { gate->close(); });
}

void GatedDelivery::post(const QObject *context, std::shared_ptr<SubscriptionGate> gate, std::function<void()> call)
{
    // The context is alive here (its destruction closes the gate, which waits for the delivery
    // that posts); the queued call passes the gate again on the context's thread.
    QueuedCall::post(const_cast<QObject *>(context), [gate = std::move(gate), call = std::move(call)] {
        if (!gate->enter())
            return;
        const SubscriptionGate::Inside inside(*gate);
        call();
    });
}

} // namespace gantrel::utility
