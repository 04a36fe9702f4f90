#pragma once
// An immutable record of two values that travel together; also the compound key of
// ConcurrentBiKeyHashMap.
//
// A value may be absent when its type can be empty (std::optional, a pointer, a smart
// pointer). Two pairs are equal when both values are equal, two absent values counting as
// equal. hashCode() is 31 * (31 + h(first)) + h(second) in wrapping 32-bit arithmetic, where
// h is the value's own hash and 0 for an absent value (so two absent values give 961);
// std::hash and qHash use it, so equal pairs hash alike.
#include <QString>
#include <QtGlobal>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace gantrel::utility {

namespace pair_detail {

template <typename T>
struct IsOptional : std::false_type
{
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

template <typename T>
concept HasHashCode = requires(const T& v)
{
    {
        v.hashCode()
        } -> std::convertible_to<std::int32_t>;
};

template <typename T>
concept StdHashable = requires(const T& v)
{
    {
        std::hash<T>{}(v)
        } -> std::convertible_to<std::size_t>;
};

inline std::int32_t foldHash(std::uint64_t h) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(h ^ (h >> 32)));
}

} // namespace pair_detail

// A value's 32-bit hash in the forms the system's tables use: integers hash to themselves
// (64-bit ones fold their halves), text to the classic 31-polynomial over its UTF-16 units
// (8-bit strings over their bytes), absent values to 0; other types use hashCode(),
// std::hash or qHash.
template <typename T>
std::int32_t hashCodeOf(const T& value)
{
    using U = std::remove_cvref_t<T>;
    if constexpr (pair_detail::IsOptional<U>::value) {
        return value ? hashCodeOf(*value) : 0;
    } else if constexpr (std::is_same_v<U, bool>) {
        return value ? 1231 : 1237;
    } else if constexpr (std::is_enum_v<U>) {
        return hashCodeOf(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U>) {
        if constexpr (sizeof(U) <= 4)
            return static_cast<std::int32_t>(value);
        else
            return pair_detail::foldHash(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_same_v<U, QString>) {
        std::uint32_t h = 0;
        for (QChar c : value)
            h = 31 * h + c.unicode();
        return static_cast<std::int32_t>(h);
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        if constexpr (std::is_pointer_v<U>) {
            if (!value)
                return 0;
        }
        std::uint32_t h = 0;
        for (char c : std::string_view(value))
            h = 31 * h + static_cast<std::uint8_t>(c);
        return static_cast<std::int32_t>(h);
    } else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) {
        return value ? pair_detail::foldHash(reinterpret_cast<std::uintptr_t>(value)) : 0;
    } else if constexpr (requires {
                             value.get();
                             value == nullptr;
                         }) {
        return value ? pair_detail::foldHash(reinterpret_cast<std::uintptr_t>(value.get())) : 0;
    } else if constexpr (pair_detail::HasHashCode<U>) {
        return static_cast<std::int32_t>(value.hashCode());
    } else if constexpr (pair_detail::StdHashable<U>) {
        return pair_detail::foldHash(std::hash<U>{}(value));
    } else {
        return pair_detail::foldHash(qHash(value));
    }
}

template <typename A, typename B>
class Pair
{
public:
    Pair(A first, B second) : m_first(std::move(first)), m_second(std::move(second)) {}

    const A& getFirst() const noexcept { return m_first; }
    const B& getSecond() const noexcept { return m_second; }

    bool operator==(const Pair& other) const
    {
        return this == &other || (m_first == other.m_first && m_second == other.m_second);
    }

    std::int32_t hashCode() const
    {
        std::uint32_t h = 31u * (31u + static_cast<std::uint32_t>(hashCodeOf(m_first)));
        h += static_cast<std::uint32_t>(hashCodeOf(m_second));
        return static_cast<std::int32_t>(h);
    }

private:
    A m_first;
    B m_second;
};

template <typename A, typename B>
Pair(A, B) -> Pair<A, B>;

template <typename A, typename B>
size_t qHash(const Pair<A, B>& pair, size_t seed = 0)
{
    return ::qHash(pair.hashCode(), seed);
}

} // namespace gantrel::utility

template <typename A, typename B>
struct std::hash<gantrel::utility::Pair<A, B>>
{
    std::size_t operator()(const gantrel::utility::Pair<A, B>& pair) const
    {
        return static_cast<std::uint32_t>(pair.hashCode());
    }
};
