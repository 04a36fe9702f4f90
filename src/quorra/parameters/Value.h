#pragma once
// The value of a typed parameter: one of the kinds' value types, or no value (std::monostate).
#include "quorra/parameters/Date.h"
#include "quorra/parameters/EnumValue.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <variant>

namespace gantrel::quorra::parameters {

using Value = std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, float, double, QString, Date,
                           QUuid, EnumValue>;

inline bool hasValue(const Value &v)
{
    return !std::holds_alternative<std::monostate>(v);
}

} // namespace gantrel::quorra::parameters
