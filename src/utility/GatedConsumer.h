#pragma once
// A subscriber's consumer as both CAN families' modules call it: at once on the publishing thread
// without a context, or queued to its QObject context through the subscription's gate.
#include "utility/GatedDelivery.h"
#include "utility/SubscriptionGate.h"

#include <QObject>

#include <functional>
#include <memory>

namespace gantrel::utility {

template <typename T>
class GatedConsumer
{
public:
    GatedConsumer(std::function<void(const T &)> consumer, const QObject *context, std::shared_ptr<SubscriptionGate> gate)
        : m_consumer(std::move(consumer)), m_context(context), m_gate(std::move(gate))
    {
    }

    void operator()(const T &value) const
    {
        if (m_context == nullptr)
            m_consumer(value);
        else
            GatedDelivery::post(m_context, m_gate, [consumer = m_consumer, value] { consumer(value); });
    }

private:
    const std::function<void(const T &)> m_consumer;
    const QObject *const m_context;
    const std::shared_ptr<SubscriptionGate> m_gate;
};

} // namespace gantrel::utility
