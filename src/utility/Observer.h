#pragma once
// A property-change listener that reacts to the "changed" notice of an Observable with update().
// Register it with Observable::addPropertyChangeListener(shared_from_this-style shared_ptr);
// the observable holds it weakly.

#include "utility/PropertyChangeListener.h"

namespace gantrel::utility {

class Observable;

class Observer : public PropertyChangeListener
{
public:
    // What the observer does when an observable it watches has changed; runs on the firing thread.
    virtual void update(Observable& observable) = 0;

    // "changed" with new value true calls update(source); any other name or value is ignored.
    // A "changed" true notice whose source is not an Observable throws std::bad_cast.
    void propertyChange(const PropertyChangeEvent& event) override;
};

} // namespace gantrel::utility
