#include "utility/PropertyChangeListener.h"

namespace gantrel::utility {

namespace {

class FunctionListener final : public PropertyChangeListener
{
public:
    explicit FunctionListener(std::function<void(const PropertyChangeEvent&)> fn) : m_fn(std::move(fn)) {}
    void propertyChange(const PropertyChangeEvent& event) override
    {
        if (m_fn)
            m_fn(event);
    }

private:
    std::function<void(const PropertyChangeEvent&)> m_fn;
};

} // namespace

std::shared_ptr<PropertyChangeListener>
PropertyChangeListener::fromFunction(std::function<void(const PropertyChangeEvent&)> fn)
{
    return std::make_shared<FunctionListener>(std::move(fn));
}

std::shared_ptr<PropertyChangeListener>
PropertyChangeListener::throughGate(std::shared_ptr<SubscriptionGate> gate,
                                    std::function<void(const PropertyChangeEvent&)> fn)
{
    return fromFunction([gate = std::move(gate), fn = std::move(fn)](const PropertyChangeEvent& event) {
        if (!gate->enter())
            return;
        const SubscriptionGate::Inside inside(*gate);
        fn(event);
    });
}

} // namespace gantrel::utility
