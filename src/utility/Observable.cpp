#include "utility/Observable.h"

namespace gantrel::utility {

void Observable::addPropertyChangeListener(const std::shared_ptr<PropertyChangeListener>& listener)
{
    m_changes.addPropertyChangeListener(listener);
}

void Observable::addPropertyChangeListener(const QString& propertyName,
                                           const std::shared_ptr<PropertyChangeListener>& listener)
{
    m_changes.addPropertyChangeListener(propertyName, listener);
}

void Observable::removePropertyChangeListener(const PropertyChangeListener* listener)
{
    m_changes.removePropertyChangeListener(listener);
}

void Observable::removePropertyChangeListener(const QString& propertyName, const PropertyChangeListener* listener)
{
    m_changes.removePropertyChangeListener(propertyName, listener);
}

} // namespace gantrel::utility
