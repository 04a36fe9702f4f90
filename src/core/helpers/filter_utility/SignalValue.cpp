#include "core/helpers/filter_utility/SignalValue.h"

#include "utility/TextForms.h"

#include <bit>
#include <cmath>

namespace gantrel::core::helpers::filter_utility {

namespace {

template <typename... F>
struct Overloaded : F...
{
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>; // clang before 17 does not deduce aggregates

bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

bool SignalValue::isNumber() const
{
    return std::holds_alternative<std::int32_t>(m_value) || std::holds_alternative<std::int64_t>(m_value)
           || std::holds_alternative<double>(m_value);
}

std::optional<double> SignalValue::toDouble() const
{
    if (const auto *v = std::get_if<std::int32_t>(&m_value))
        return static_cast<double>(*v);
    if (const auto *v = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*v);
    if (const auto *v = std::get_if<double>(&m_value))
        return *v;
    return std::nullopt;
}

QString SignalValue::toString() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return QStringLiteral("null"); },
                          [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); },
                          [](std::int32_t v) { return QString::number(v); },
                          [](std::int64_t v) { return QString::number(v); },
                          [](double v) { return utility::TextForms::doubleText(v); },
                          [](const QString &v) { return v; },
                          [](const EnumConstant &v) { return v.text; },
                      },
                      m_value);
}

bool operator==(const SignalValue &a, const SignalValue &b)
{
    if (a.m_value.index() != b.m_value.index())
        return false;
    if (const auto *x = std::get_if<double>(&a.m_value))
        return sameDouble(*x, std::get<double>(b.m_value));
    return a.m_value == b.m_value;
}

} // namespace gantrel::core::helpers::filter_utility
