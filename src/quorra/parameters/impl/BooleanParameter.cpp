#include "quorra/parameters/impl/BooleanParameter.h"

namespace gantrel::quorra::parameters::impl {

std::int32_t BooleanParameter::toNumber(const Value &value)
{
    return KindSupport::expect<bool>(value, "BooleanParameter", "a bool") ? 1 : 0;
}

PieceValues BooleanParameter::encodeExecute(const Value &value) const
{
    if (!hasValue(value))
        return {0};
    return {toNumber(value)};
}

} // namespace gantrel::quorra::parameters::impl
