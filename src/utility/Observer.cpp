#include "utility/Observer.h"

#include "utility/Observable.h"

#include <typeinfo>

namespace gantrel::utility {

void Observer::propertyChange(const PropertyChangeEvent& event)
{
    if (event.getPropertyName() != Observable::CHANGED)
        return;
    const QVariant& value = event.getNewValue();
    if (value.metaType() != QMetaType::fromType<bool>() || !value.toBool())
        return;
    Observable* source = event.sourceAs<Observable>();
    if (source == nullptr)
        throw std::bad_cast();
    update(*source);
}

} // namespace gantrel::utility
