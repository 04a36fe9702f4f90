#pragma once
// Strict decimal whole-number parsing shared by the numeric validators: an optional leading
// "+" or "-" followed by ASCII digits, nothing else, within the given signed width.

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::core::helpers::validators {

class DecimalText
{
public:
    static std::optional<std::int64_t> parseInt64(const QString& text);
    static std::optional<std::int32_t> parseInt32(const QString& text);
};

} // namespace gantrel::core::helpers::validators
