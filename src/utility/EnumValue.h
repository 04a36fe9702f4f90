#pragma once
// A constant of some enumeration carried as a parameter value without knowing its type:
// the type is kept alongside the constant, so two values are equal only for the same type.
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace gantrel::utility {

class EnumValue
{
public:
    // Wraps an enumerator, a pointer to a table row or any small trivially copyable constant.
    template <typename E>
    static EnumValue of(E constant)
    {
        static_assert(std::is_trivially_copyable_v<E> && sizeof(E) <= sizeof(std::uint64_t),
                      "an enumeration constant must be a small trivially copyable value");
        EnumValue v(typeid(E));
        std::memcpy(&v.m_raw, &constant, sizeof(E));
        return v;
    }

    template <typename E>
    std::optional<E> as() const
    {
        if (m_type != std::type_index(typeid(E)))
            return std::nullopt;
        E e;
        std::memcpy(&e, &m_raw, sizeof(E));
        return e;
    }

    template <typename E>
    bool holds() const
    {
        return m_type == std::type_index(typeid(E));
    }

    friend bool operator==(const EnumValue &a, const EnumValue &b)
    {
        return a.m_type == b.m_type && a.m_raw == b.m_raw;
    }

private:
    explicit EnumValue(const std::type_info &t) : m_type(t) {}

    std::type_index m_type;
    std::uint64_t m_raw = 0;
};

} // namespace gantrel::utility
