#pragma once
// Passes a number within two inclusive bounds, compared in double precision. Non-numbers, NaN
// and every value of a filter whose lower bound is above its upper bound fail.
#include "core/helpers/filter_utility/SignalFilter.h"

namespace gantrel::core::helpers::filter_utility {

class NumberSignalFilter : public SignalFilter
{
public:
    // Both bounds must be numbers (32-bit or 64-bit integers or doubles); anything else throws
    // std::invalid_argument.
    NumberSignalFilter(QString name, SignalValue minValue, SignalValue maxValue);

    // "<min> <= <name> <= <max>", each bound in its own kind's text form.
    QString getDescription() const override;
    QString getName() const override { return m_name; }
    bool validate(const SignalValue &value) const override;

    const SignalValue &getMinValue() const { return m_minValue; }
    const SignalValue &getMaxValue() const { return m_maxValue; }

private:
    QString m_name;
    SignalValue m_minValue;
    SignalValue m_maxValue;
};

} // namespace gantrel::core::helpers::filter_utility
