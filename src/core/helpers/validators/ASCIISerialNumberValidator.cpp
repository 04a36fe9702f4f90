#include "core/helpers/validators/ASCIISerialNumberValidator.h"

namespace gantrel::core::helpers::validators {

ASCIISerialNumberValidator::ASCIISerialNumberValidator(std::int32_t maxLength, QObject* parent)
    : ValidatorBase(parent), m_maxLength(maxLength)
{
}

void ASCIISerialNumberValidator::eval()
{
    if (isTextInput())
        evalTexttextFieldValue();
}

void ASCIISerialNumberValidator::evalTexttextFieldValue()
{
    QString text;
    setHasErrors(!readText(text) || !isValid(text, m_maxLength));
}

bool ASCIISerialNumberValidator::isValid(const QString& text, std::int32_t maxLength)
{
    return !text.isEmpty() && text.size() <= maxLength && isASCII(text);
}

bool ASCIISerialNumberValidator::isASCII(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

} // namespace gantrel::core::helpers::validators
