#pragma once
// A text-field validator whose rule is a function of the page's fields; the configuration page's
// own rules (wheel circumference, speeds, gearing) read other fields beside their own.
#include "core/helpers/validators/ValidatorBase.h"

#include <functional>

namespace gantrel::basic::controllers {

class QorFieldRuleValidator : public core::helpers::validators::ValidatorBase
{
    Q_OBJECT
public:
    // `rule` answers true when the field is valid; it runs on the UI thread and must not throw.
    explicit QorFieldRuleValidator(std::function<bool()> rule, QObject* parent = nullptr);

    void eval() override;

private:
    std::function<bool()> m_rule;
};

} // namespace gantrel::basic::controllers
