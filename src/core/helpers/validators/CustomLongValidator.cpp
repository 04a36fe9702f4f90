#include "core/helpers/validators/CustomLongValidator.h"

#include "core/helpers/validators/DecimalText.h"

namespace gantrel::core::helpers::validators {

CustomLongValidator::CustomLongValidator(std::int64_t min, std::int64_t max, QObject* parent)
    : ValidatorBase(parent), m_min(min), m_max(max)
{
}

void CustomLongValidator::eval()
{
    if (isTextInput())
        evalTexttextFieldValue();
}

void CustomLongValidator::evalTexttextFieldValue()
{
    QString text;
    setHasErrors(!readText(text) || !isValid(text, m_min, m_max));
}

bool CustomLongValidator::isValid(const QString& text, std::int64_t min, std::int64_t max)
{
    const auto value = DecimalText::parseInt64(text);
    return value && *value >= min && *value <= max;
}

} // namespace gantrel::core::helpers::validators
