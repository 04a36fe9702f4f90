#pragma once
// The error code of the display's ambient-light-sensor module (codes 0 to 19 are the nRF SDK's
// global error codes; BAD_LICENSE_KEY is 64).
// The text of a constant is its name. Never fails: a code no row carries gives NA.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::display {

enum class ALSModuleError : std::uint8_t {
    NA,
    SUCCESS,
    SVC_HANDLER_MISSING,
    SOFT_DEVICE_NOT_ENABLED,
    INTERNAL_ERROR,
    NO_MEMORY,
    NOT_FOUND,
    NOT_SUPPORTED,
    INVALID_PARAMETER,
    INVALID_STATE,
    INVALID_LENGTH,
    INVALID_FLAGS,
    INVALID_DATA,
    INVALID_DATA_SIZE,
    OPERATION_TIMED_OUT,
    NULL_POINTER,
    FORBIDDEN_OPERATION,
    BAD_MEMORY_ADDRESS,
    BUSY,
    MAX_CONNECTION_COUNT_EXCEEDED,
    NOT_ENOUGH_RESOURCES,
    BAD_LICENSE_KEY
};

class ALSModuleErrorTable
{
public:
    ALSModuleErrorTable() = delete;

    struct Row
    {
        ALSModuleError value;
        std::string_view name;
        std::int32_t code;
    };

    // The rows in declaration order; a constant's row is at its position.
    static constexpr std::array<Row, 22> Rows{{
        {ALSModuleError::NA, "NA", -1},
        {ALSModuleError::SUCCESS, "SUCCESS", 0},
        {ALSModuleError::SVC_HANDLER_MISSING, "SVC_HANDLER_MISSING", 1},
        {ALSModuleError::SOFT_DEVICE_NOT_ENABLED, "SOFT_DEVICE_NOT_ENABLED", 2},
        {ALSModuleError::INTERNAL_ERROR, "INTERNAL_ERROR", 3},
        {ALSModuleError::NO_MEMORY, "NO_MEMORY", 4},
        {ALSModuleError::NOT_FOUND, "NOT_FOUND", 5},
        {ALSModuleError::NOT_SUPPORTED, "NOT_SUPPORTED", 6},
        {ALSModuleError::INVALID_PARAMETER, "INVALID_PARAMETER", 7},
        {ALSModuleError::INVALID_STATE, "INVALID_STATE", 8},
        {ALSModuleError::INVALID_LENGTH, "INVALID_LENGTH", 9},
        {ALSModuleError::INVALID_FLAGS, "INVALID_FLAGS", 10},
        {ALSModuleError::INVALID_DATA, "INVALID_DATA", 11},
        {ALSModuleError::INVALID_DATA_SIZE, "INVALID_DATA_SIZE", 12},
        {ALSModuleError::OPERATION_TIMED_OUT, "OPERATION_TIMED_OUT", 13},
        {ALSModuleError::NULL_POINTER, "NULL_POINTER", 14},
        {ALSModuleError::FORBIDDEN_OPERATION, "FORBIDDEN_OPERATION", 15},
        {ALSModuleError::BAD_MEMORY_ADDRESS, "BAD_MEMORY_ADDRESS", 16},
        {ALSModuleError::BUSY, "BUSY", 17},
        {ALSModuleError::MAX_CONNECTION_COUNT_EXCEEDED, "MAX_CONNECTION_COUNT_EXCEEDED", 18},
        {ALSModuleError::NOT_ENOUGH_RESOURCES, "NOT_ENOUGH_RESOURCES", 19},
        {ALSModuleError::BAD_LICENSE_KEY, "BAD_LICENSE_KEY", 64},
    }};

    static constexpr std::int32_t codeOf(ALSModuleError value) { return Rows[static_cast<std::size_t>(value)].code; }
    // The first row after NA with that code; NA for -1 and any other code.
    static constexpr ALSModuleError of(std::int32_t code)
    {
        for (std::size_t i = 1; i < Rows.size(); ++i)
            if (Rows[i].code == code)
                return Rows[i].value;
        return ALSModuleError::NA;
    }
};

inline QString toString(ALSModuleError value)
{
    const std::string_view n = ALSModuleErrorTable::Rows[static_cast<std::size_t>(value)].name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::display
