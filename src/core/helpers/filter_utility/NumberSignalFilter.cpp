#include "core/helpers/filter_utility/NumberSignalFilter.h"

#include <stdexcept>
#include <utility>

namespace gantrel::core::helpers::filter_utility {

NumberSignalFilter::NumberSignalFilter(QString name, SignalValue minValue, SignalValue maxValue)
    : m_name(std::move(name)), m_minValue(std::move(minValue)), m_maxValue(std::move(maxValue))
{
    if (!m_minValue.isNumber() || !m_maxValue.isNumber())
        throw std::invalid_argument("a number filter needs two numeric bounds");
}

QString NumberSignalFilter::getDescription() const
{
    return m_minValue.toString() + QStringLiteral(" <= ") + m_name + QStringLiteral(" <= ") + m_maxValue.toString();
}

bool NumberSignalFilter::validate(const SignalValue &value) const
{
    const std::optional<double> v = value.toDouble();
    if (!v)
        return false;
    // Comparisons with NaN are false, so NaN never passes.
    return *m_minValue.toDouble() <= *v && *m_maxValue.toDouble() >= *v;
}

} // namespace gantrel::core::helpers::filter_utility
