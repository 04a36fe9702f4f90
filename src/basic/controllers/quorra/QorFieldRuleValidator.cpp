#include "basic/controllers/quorra/QorFieldRuleValidator.h"

namespace gantrel::basic::controllers {

QorFieldRuleValidator::QorFieldRuleValidator(std::function<bool()> rule, QObject* parent)
    : ValidatorBase(parent), m_rule(std::move(rule))
{
}

void QorFieldRuleValidator::eval()
{
    setHasErrors(!(m_rule && m_rule()));
}

} // namespace gantrel::basic::controllers
