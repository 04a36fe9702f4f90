#include "core/helpers/validators/Unint8Validator.h"

#include "core/helpers/validators/DecimalText.h"

namespace gantrel::core::helpers::validators {

Unint8Validator::Unint8Validator(QObject* parent) : ValidatorBase(parent) {}

void Unint8Validator::eval()
{
    if (isTextInput())
        evalTexttextFieldValue();
}

void Unint8Validator::evalTexttextFieldValue()
{
    QString text;
    setHasErrors(!readText(text) || !isValid(text));
}

bool Unint8Validator::isValid(const QString& text)
{
    const auto value = DecimalText::parseInt32(text);
    return value && *value >= 0 && *value <= 255;
}

} // namespace gantrel::core::helpers::validators
