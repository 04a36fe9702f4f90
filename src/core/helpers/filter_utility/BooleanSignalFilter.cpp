#include "core/helpers/filter_utility/BooleanSignalFilter.h"

#include <utility>

namespace gantrel::core::helpers::filter_utility {

BooleanSignalFilter::BooleanSignalFilter(QString name, bool allowedValue)
    : m_allowedValue(allowedValue), m_name(std::move(name))
{
}

QString BooleanSignalFilter::getDescription() const
{
    return m_name + QStringLiteral(": ") + SignalValue(m_allowedValue).toString();
}

bool BooleanSignalFilter::validate(const SignalValue &value) const
{
    const auto *b = std::get_if<bool>(&value.storage());
    return b && *b == m_allowedValue;
}

} // namespace gantrel::core::helpers::filter_utility
