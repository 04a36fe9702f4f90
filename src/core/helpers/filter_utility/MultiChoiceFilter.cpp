#include "core/helpers/filter_utility/MultiChoiceFilter.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace gantrel::core::helpers::filter_utility {

MultiChoiceFilter::MultiChoiceFilter(QString name, QList<SignalValue> allowedValues)
    : m_name(std::move(name)), m_allowedValues(std::move(allowedValues))
{
}

QString MultiChoiceFilter::getDescription() const
{
    QStringList texts;
    texts.reserve(m_allowedValues.size());
    for (const SignalValue &allowed : m_allowedValues)
        texts.append(allowed.toString());
    return m_name + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
}

bool MultiChoiceFilter::validate(const SignalValue &value) const
{
    if (value.isAbsent())
        return false;
    return std::any_of(m_allowedValues.cbegin(), m_allowedValues.cend(),
                       [&value](const SignalValue &allowed) { return allowed == value; });
}

} // namespace gantrel::core::helpers::filter_utility
