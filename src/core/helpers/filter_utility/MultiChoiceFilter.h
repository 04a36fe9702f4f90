#pragma once
// Passes a value equal to one of its allowed values, by the allowed value's own exact equality
// (same kind and value). An empty choice passes nothing.
#include "core/helpers/filter_utility/SignalFilter.h"

#include <QList>

namespace gantrel::core::helpers::filter_utility {

class MultiChoiceFilter : public SignalFilter
{
public:
    // The allowed values hold no absent entries. The list is shared, not deep-copied.
    MultiChoiceFilter(QString name, QList<SignalValue> allowedValues);

    QString getDescription() const override;
    QString getName() const override { return m_name; }
    bool validate(const SignalValue &value) const override;

    const QList<SignalValue> &getAllowedValues() const { return m_allowedValues; }

private:
    QString m_name;
    QList<SignalValue> m_allowedValues;
};

} // namespace gantrel::core::helpers::filter_utility
