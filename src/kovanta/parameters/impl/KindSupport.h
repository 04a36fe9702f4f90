#pragma once
// Steps the typed-parameter kinds share: the factories' rights tests with their refusal texts,
// reading fields through the definition's value format, packing a range-checked number and
// taking an executable's argument out of a Value.
#include "kovanta/KovantaError.h"
#include "kovanta/Param.h"
#include "kovanta/parameters/Value.h"
#include "utility/MyStruct.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gantrel::kovanta::parameters::impl {

class KindSupport
{
public:
    // Only the kinds' factories make variants: a variant's constructor takes a Key, and only
    // make() creates one.
    class Key
    {
        Key() = default;
        friend class KindSupport;
    };

    // Runs the variant's rights test on the definition, then creates the variant over it.
    template <typename Variant, typename... Args>
    static std::unique_ptr<Variant> make(const Param &param, Args &&...args)
    {
        Variant::requireRights(param);
        return std::make_unique<Variant>(Key{}, param, std::forward<Args>(args)...);
    }

    // InvalidArgumentError "Parameter <name> is not readable" unless canRead.
    static void requireReadable(const Param &param);
    // InvalidArgumentError "Parameter <name> is not readable-writable" unless canWrite and then
    // canRead (canRead is asked only when canWrite holds).
    static void requireReadableWritable(const Param &param);
    // InvalidArgumentError "Parameter <name> is not executable" unless canExecute.
    static void requireExecutable(const Param &param);

    // Every field of the bytes by the definition's format; reading stops at the end of the
    // bytes. IndexOutOfRangeError when a field runs past the end or the format is empty.
    static std::vector<std::int64_t> fields(const Param &param, std::span<const std::uint8_t> bytes);
    // The first field; IndexOutOfRangeError when there is none.
    static std::int64_t firstField(const Param &param, std::span<const std::uint8_t> bytes);

    // The numbers the format's first field carries (empty for an empty format).
    static utility::MyStruct::FieldRange firstFieldRange(const Param &param);
    // InvalidArgumentError unless the range holds the number.
    static void requireInRange(const Param &param, std::int64_t number, utility::MyStruct::FieldRange range);
    // The number packed as the only value of the definition's format, after the range check of
    // its first field: nothing out of range is ever cut to fit.
    static QByteArray packChecked(const Param &param, std::int64_t number);

    // An executable's argument as its kind's value type: MissingArgumentError without a value,
    // InvalidArgumentError for a value of another type.
    // A kind without a value (std::monostate) takes any argument and ignores it.
    template <typename T>
    static T argument(const Param &param, const Value &value)
    {
        if constexpr (std::is_same_v<T, std::monostate>)
            return std::monostate{};
        if (!hasValue(value))
            throw MissingArgumentError(prefix(param) + " needs an argument");
        std::optional<T> v = fromValue<T>(value);
        if (!v)
            throw InvalidArgumentError(prefix(param) + " takes no argument of this type");
        return std::move(*v);
    }

    // UnsupportedOperationError: only executable parameters encode.
    [[noreturn]] static void encodeUnsupported(const Param &param);

    // "Parameter <name>", the start of every message about a definition.
    static std::string prefix(const Param &param);

    static QByteArray toByteArray(std::span<const std::uint8_t> bytes)
    {
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
};

} // namespace gantrel::kovanta::parameters::impl
