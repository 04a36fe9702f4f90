#pragma once
// Operations a remote-support peer asks the tool for, by code (the code is the position).
#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::connectivity::remote {

enum class RemoteOperation : std::uint8_t {
    NA,
    READ_MS_TS_PARAMETERS,
};

struct RemoteOperationRow
{
    RemoteOperation operation;
    std::string_view name;
};

inline constexpr std::array<RemoteOperationRow, 2> kRemoteOperations{{
    {RemoteOperation::NA, "NA"},
    {RemoteOperation::READ_MS_TS_PARAMETERS, "READ_MS_TS_PARAMETERS"},
}};

// READ_MS_TS_PARAMETERS for 1, NA for every other code.
constexpr RemoteOperation remoteOperationOf(std::uint8_t code) noexcept
{
    return code > 0 && code < kRemoteOperations.size() ? kRemoteOperations[code].operation : RemoteOperation::NA;
}

constexpr std::uint8_t codeOf(RemoteOperation operation) noexcept
{
    return static_cast<std::uint8_t>(operation);
}

} // namespace gantrel::connectivity::remote
