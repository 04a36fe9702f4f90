#pragma once
// Passes exactly the boolean it allows; no other kind of value passes (not the number 1).
#include "core/helpers/filter_utility/SignalFilter.h"

namespace gantrel::core::helpers::filter_utility {

class BooleanSignalFilter : public SignalFilter
{
public:
    BooleanSignalFilter(QString name, bool allowedValue);

    QString getDescription() const override;
    QString getName() const override { return m_name; }
    bool validate(const SignalValue &value) const override;

    bool getAllowedValue() const { return m_allowedValue; }

private:
    bool m_allowedValue;
    QString m_name;
};

} // namespace gantrel::core::helpers::filter_utility
