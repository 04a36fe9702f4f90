#pragma once
// Result code of an error answer to a factory-test parameter request; code = position.
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::parameters {

enum class FCT_PARAM_RESPONSE_RESULT { OK, INVALID_CMD, INVALID_PARAM, NA };

inline constexpr std::array<std::string_view, 4> FctParamResponseResultNames{"OK", "INVALID_CMD", "INVALID_PARAM", "NA"};

// The entry whose code is the first data byte taken as a signed 8-bit number; NA otherwise.
constexpr FCT_PARAM_RESPONSE_RESULT fctParamResponseResultOf(std::span<const std::uint8_t> answerData)
{
    if (answerData.empty())
        return FCT_PARAM_RESPONSE_RESULT::NA;
    const int code = static_cast<std::int8_t>(answerData[0]);
    return code >= 0 && code < static_cast<int>(FctParamResponseResultNames.size())
               ? static_cast<FCT_PARAM_RESPONSE_RESULT>(code)
               : FCT_PARAM_RESPONSE_RESULT::NA;
}

inline QString toString(FCT_PARAM_RESPONSE_RESULT result)
{
    const std::string_view n = FctParamResponseResultNames[static_cast<std::size_t>(result)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::parameters
