#include "quorra/parameters/impl/VoidParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

PieceValues VoidParameter::encodeExecute(const Value &value) const
{
    if (hasValue(value))
        throw ParameterTypeError("VoidParameter takes no value, not " + KindSupport::typeName(value));
    return {};
}

} // namespace gantrel::quorra::parameters::impl
