#pragma once
// Result code of an error answer to a parameter request; the code of an entry is its position.
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::parameters {

enum class PARAM_RESPONSE_RESULT { OK, INVALID_PARAM, INVALID_PAYLOAD, INVALID_ACCESS, REJECTED, FAILED, NA };

inline constexpr std::array<std::string_view, 7> ParamResponseResultNames{
    "OK", "INVALID_PARAM", "INVALID_PAYLOAD", "INVALID_ACCESS", "REJECTED", "FAILED", "NA"};

// The entry whose code is the first data byte taken as a signed 8-bit number; NA when none
// matches or there is no byte.
constexpr PARAM_RESPONSE_RESULT paramResponseResultOf(std::span<const std::uint8_t> answerData)
{
    if (answerData.empty())
        return PARAM_RESPONSE_RESULT::NA;
    const int code = static_cast<std::int8_t>(answerData[0]);
    return code >= 0 && code < static_cast<int>(ParamResponseResultNames.size())
               ? static_cast<PARAM_RESPONSE_RESULT>(code)
               : PARAM_RESPONSE_RESULT::NA;
}

inline QString toString(PARAM_RESPONSE_RESULT result)
{
    const std::string_view n = ParamResponseResultNames[static_cast<std::size_t>(result)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::parameters
