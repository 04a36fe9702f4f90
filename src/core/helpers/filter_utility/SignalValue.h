#pragma once
// The value of one event-log signal as a filter sees it: absent, a boolean, a 32-bit or 64-bit
// integer, a double, a text or an enumeration constant. Equality is exact by kind: a 32-bit 5
// is not equal to a 64-bit 5, and an enumeration constant equals only itself.
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <variant>

namespace gantrel::core::helpers::filter_utility {

class SignalValue
{
public:
    // A constant of some enumeration, known by its enumeration type and ordinal; its text is
    // what descriptions show.
    struct EnumConstant
    {
        std::type_index type;
        int ordinal;
        QString text;

        template <typename E>
        requires std::is_enum_v<E>
        static EnumConstant of(E constant, QString text)
        {
            return EnumConstant{std::type_index(typeid(E)), static_cast<int>(constant), std::move(text)};
        }

        friend bool operator==(const EnumConstant &a, const EnumConstant &b)
        {
            return a.type == b.type && a.ordinal == b.ordinal;
        }
    };

    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString, EnumConstant>;

    // Absent.
    SignalValue() = default;
    SignalValue(bool value) : m_value(value) {}
    // Signed integers of 32 or 64 bits keep their width (int, long and long long alike).
    template <std::signed_integral T>
    SignalValue(T value)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "signal integers are 32 or 64 bits wide");
        if constexpr (sizeof(T) == 4)
            m_value = static_cast<std::int32_t>(value);
        else
            m_value = static_cast<std::int64_t>(value);
    }
    SignalValue(double value) : m_value(value) {}
    SignalValue(QString text) : m_value(std::move(text)) {}
    SignalValue(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
    SignalValue(EnumConstant constant) : m_value(std::move(constant)) {}

    const Storage &storage() const { return m_value; }

    bool isAbsent() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    // Integers of either width and doubles.
    bool isNumber() const;

    // The number in double precision; no value for anything that is not a number.
    std::optional<double> toDouble() const;

    // The value's own text form: "true"/"false", plain digits for integers, the shortest
    // round-trip text for doubles ("100.0"), the text itself, the constant's text, "null".
    QString toString() const;

    // Same kind and same value; doubles compare by their bits (NaN equals NaN, 0.0 is not -0.0).
    friend bool operator==(const SignalValue &a, const SignalValue &b);

private:
    Storage m_value;
};

} // namespace gantrel::core::helpers::filter_utility
