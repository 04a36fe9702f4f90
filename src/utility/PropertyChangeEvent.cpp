#include "utility/PropertyChangeEvent.h"

namespace gantrel::utility {

PropertyChangeEvent::PropertyChangeEvent(const void* source, const std::type_info* sourceType, QString propertyName,
                                         QVariant oldValue, QVariant newValue)
    : m_source(source)
    , m_sourceType(sourceType)
    , m_propertyName(std::move(propertyName))
    , m_oldValue(std::move(oldValue))
    , m_newValue(std::move(newValue))
{
}

} // namespace gantrel::utility
