#pragma once
// Whole numbers (signed 64-bit decimal) within the closed range [min, max].

#include "core/helpers/validators/ValidatorBase.h"

#include <cstdint>

namespace gantrel::core::helpers::validators {

class CustomLongValidator : public ValidatorBase
{
    Q_OBJECT
public:
    explicit CustomLongValidator(std::int64_t min, std::int64_t max, QObject* parent = nullptr);

    void eval() override;
    void evalTexttextFieldValue();
    // The rule on its own: true when the text is valid.
    static bool isValid(const QString& text, std::int64_t min, std::int64_t max);

private:
    std::int64_t m_min;
    std::int64_t m_max;
};

} // namespace gantrel::core::helpers::validators
