#pragma once
// Version texts of exactly three dot-separated groups of decimal digits.

#include "core/helpers/validators/ValidatorBase.h"

#include <cstdint>

namespace gantrel::core::helpers::validators {

class QorTPVersionValidator : public ValidatorBase
{
    Q_OBJECT
public:
    explicit QorTPVersionValidator(QObject* parent = nullptr);

    void eval() override;
    void evalTexttextFieldValue();
    // The rule on its own: true when the text is valid.
    static bool isValid(const QString& text);
};

} // namespace gantrel::core::helpers::validators
