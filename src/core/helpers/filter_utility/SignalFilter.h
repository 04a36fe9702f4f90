#pragma once
// A narrowing of the event-log list by one signal: its name, the text shown for it while
// active, and whether one value of that signal passes. Implementations are immutable.
#include "core/helpers/filter_utility/SignalValue.h"

#include <QString>

namespace gantrel::core::helpers::filter_utility {

class SignalFilter
{
public:
    virtual ~SignalFilter() = default;

    virtual QString getDescription() const = 0;
    // The signal the filter applies to ("EventCode", "Date", "State", ...).
    virtual QString getName() const = 0;
    // Never fails: a value of a kind the filter does not take simply does not pass.
    virtual bool validate(const SignalValue &value) const = 0;
};

} // namespace gantrel::core::helpers::filter_utility
