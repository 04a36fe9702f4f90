#pragma once
// Thread-safe list of property-change listeners of one source object.
//
// Listeners are registered as std::shared_ptr and held weakly: a listener that is destroyed is
// never called and is dropped from the list. Firing copies the live listeners under the lock
// (which also keeps each one alive for the call) and calls them outside it, synchronously, on
// the firing thread, in registration order. A listener may add or remove listeners, or fire
// again, from inside its call.

#include "utility/PropertyChangeEvent.h"
#include "utility/PropertyChangeListener.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::utility {

class PropertyChangeSupport
{
public:
    // source: the object named as the source of every event fired here (not owned).
    template <class T>
    explicit PropertyChangeSupport(T* source) : m_source(static_cast<const void*>(source)), m_sourceType(&typeid(T))
    {
    }
    PropertyChangeSupport(const PropertyChangeSupport&) = delete;
    PropertyChangeSupport& operator=(const PropertyChangeSupport&) = delete;

    // Notices of every property. Adding the same listener twice makes it called twice.
    void addPropertyChangeListener(const std::shared_ptr<PropertyChangeListener>& listener);
    // Notices of one property only.
    void addPropertyChangeListener(const QString& propertyName, const std::shared_ptr<PropertyChangeListener>& listener);
    // Removes one registration of the listener (for all properties, or for the named one).
    void removePropertyChangeListener(const PropertyChangeListener* listener);
    void removePropertyChangeListener(const QString& propertyName, const PropertyChangeListener* listener);

    // Fires unless both values are present and equal (same type and value), as Java's
    // PropertyChangeSupport does.
    void firePropertyChange(const QString& propertyName, const QVariant& oldValue, const QVariant& newValue);
    // Fires the event as it stands (same equality rule).
    void firePropertyChange(const PropertyChangeEvent& event);

    // Whether any live listener would receive a notice of that property.
    bool hasListeners(const QString& propertyName) const;
    // Number of live registrations (all properties and named ones).
    std::size_t listenerCount() const;

    // True when both values are present and equal in type and value.
    static bool sameValue(const QVariant& a, const QVariant& b);

private:
    friend class Observable;

    // For an owner that fires one prebuilt event whose values differ (Observable's "changed"):
    // whether anything is registered at all, checked inline before the call, and the fire
    // itself, which skips comparing the values.
    bool hasRegistrations() const noexcept { return m_registrations.load(std::memory_order_acquire) != 0; }
    void fireDistinct(const PropertyChangeEvent& event);

    struct Entry
    {
        std::weak_ptr<PropertyChangeListener> listener;
        const PropertyChangeListener* identity = nullptr;
        std::optional<QString> propertyName;
    };

    void remove(const std::optional<QString>& propertyName, const PropertyChangeListener* listener);

    const void* m_source = nullptr;
    const std::type_info* m_sourceType = nullptr;
    mutable std::mutex m_mutex;
    mutable std::vector<Entry> m_entries;
    // The size of m_entries, stored under the lock whenever it changes: a fire that finds it 0
    // has nobody to call (a registration made before the fire is counted by then) and takes no
    // lock at all.
    mutable std::atomic<std::size_t> m_registrations{0};
};

} // namespace gantrel::utility
