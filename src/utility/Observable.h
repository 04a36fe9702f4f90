#pragma once
// Base of every observable object (device models, processes, the CAN manager, ...): it owns a
// property-change list whose source is the object itself and announces "the object changed"
// with fireChanged().

#include "utility/PropertyChangeSupport.h"

namespace gantrel::utility {

class Observable
{
public:
    static inline const QString CHANGED = QStringLiteral("changed");

    virtual ~Observable() = default;

    void addPropertyChangeListener(const std::shared_ptr<PropertyChangeListener>& listener);
    void addPropertyChangeListener(const QString& propertyName, const std::shared_ptr<PropertyChangeListener>& listener);
    void removePropertyChangeListener(const PropertyChangeListener* listener);
    void removePropertyChangeListener(const QString& propertyName, const PropertyChangeListener* listener);

    // Fires "changed" from false to true: every listener runs at once, on this thread. Without
    // any listener registered it costs one load.
    void fireChanged()
    {
        if (m_changes.hasRegistrations())
            m_changes.fireDistinct(m_changed);
    }

protected:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // Subclasses fire their own named properties through the same list.
    void firePropertyChange(const QString& propertyName, const QVariant& oldValue, const QVariant& newValue)
    {
        m_changes.firePropertyChange(propertyName, oldValue, newValue);
    }
    PropertyChangeSupport& changeSupport() { return m_changes; }

private:
    PropertyChangeSupport m_changes{this};
    // The one "changed" notice of this object, built once rather than per fire.
    const PropertyChangeEvent m_changed{this, QStringLiteral("changed"), QVariant(false), QVariant(true)};
};

} // namespace gantrel::utility
