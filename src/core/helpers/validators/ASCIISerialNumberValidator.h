#pragma once
// Serial numbers and names: non-empty plain ASCII of at most maxLength characters.

#include "core/helpers/validators/ValidatorBase.h"

#include <cstdint>

namespace gantrel::core::helpers::validators {

class ASCIISerialNumberValidator : public ValidatorBase
{
    Q_OBJECT
public:
    explicit ASCIISerialNumberValidator(std::int32_t maxLength, QObject* parent = nullptr);

    void eval() override;
    void evalTexttextFieldValue();
    // The rule on its own: true when the text is valid.
    static bool isValid(const QString& text, std::int32_t maxLength);
    static bool isASCII(const QString& text);

private:
    std::int32_t m_maxLength;
};

} // namespace gantrel::core::helpers::validators
