#pragma once
// The value of a Kovanta typed parameter: one of the kinds' value types, or no value
// (std::monostate). Text is QString (Latin-1 bytes as characters), identifiers QUuid, points in
// time utility::Date (milliseconds since the epoch, UTC), byte arrays QByteArray and
// enumeration constants utility::EnumValue (the constant with its type).
#include "utility/Date.h"
#include "utility/EnumValue.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace gantrel::kovanta::parameters {

using Value = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, QString, QUuid,
                           utility::Date, QByteArray, utility::EnumValue>;

inline bool hasValue(const Value &v)
{
    return !std::holds_alternative<std::monostate>(v);
}

// A kind's value type as a Value (an enumeration constant as an EnumValue).
template <typename T>
Value toValue(T value)
{
    if constexpr (std::is_same_v<T, std::monostate>)
        return Value{};
    else if constexpr (std::is_enum_v<T>)
        return Value(std::in_place_type<utility::EnumValue>, utility::EnumValue::of(value));
    else
        return Value(std::in_place_type<T>, std::move(value));
}

// The Value as a kind's value type; nothing when it holds another type (or no value).
template <typename T>
std::optional<T> fromValue(const Value &value)
{
    if constexpr (std::is_same_v<T, std::monostate>)
        return std::monostate{};
    else if constexpr (std::is_enum_v<T>) {
        if (const auto *e = std::get_if<utility::EnumValue>(&value))
            return e->as<T>();
        return std::nullopt;
    } else {
        if (const T *v = std::get_if<T>(&value))
            return *v;
        return std::nullopt;
    }
}

} // namespace gantrel::kovanta::parameters
