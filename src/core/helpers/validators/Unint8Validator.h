#pragma once
// Whole numbers from 0 to 255 (signed 32-bit decimal syntax).

#include "core/helpers/validators/ValidatorBase.h"

#include <cstdint>

namespace gantrel::core::helpers::validators {

class Unint8Validator : public ValidatorBase
{
    Q_OBJECT
public:
    explicit Unint8Validator(QObject* parent = nullptr);

    void eval() override;
    void evalTexttextFieldValue();
    // The rule on its own: true when the text is valid.
    static bool isValid(const QString& text);
};

} // namespace gantrel::core::helpers::validators
