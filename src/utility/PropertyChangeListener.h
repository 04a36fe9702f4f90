#pragma once
// Receiver of property-change events (see PropertyChangeSupport for how it is registered).

#include "utility/PropertyChangeEvent.h"
#include "utility/SubscriptionGate.h"

#include <functional>
#include <memory>

namespace gantrel::utility {

class PropertyChangeListener
{
public:
    virtual ~PropertyChangeListener() = default;
    // Called on the firing thread; must not throw (exceptions are caught and reported on the
    // debug console by PropertyChangeSupport).
    virtual void propertyChange(const PropertyChangeEvent& event) = 0;

    // A listener that runs fn. The caller keeps the returned pointer for as long as it wants
    // the notices: the lists hold listeners weakly.
    static std::shared_ptr<PropertyChangeListener> fromFunction(std::function<void(const PropertyChangeEvent&)> fn);
    // A listener that runs fn only while the gate is open. Removing a listener does not wait
    // for a call already under way on another thread; an owner that closes the gate before it
    // goes waits for such a call, and is never called afterwards.
    static std::shared_ptr<PropertyChangeListener> throughGate(std::shared_ptr<SubscriptionGate> gate,
                                                               std::function<void(const PropertyChangeEvent&)> fn);
};

} // namespace gantrel::utility
