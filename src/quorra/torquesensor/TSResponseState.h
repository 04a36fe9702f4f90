#pragma once
// The state byte of a torque-sensor command answer.
#include <QString>

#include <cstdint>
#include <string_view>

namespace gantrel::quorra::torquesensor {

enum class TSResponseState : std::uint8_t {
    NA,
    OK,
    CRC_ERROR,
    ILLEGAL_PARAMETER,
    ILLEGAL_PARAMETER_VALUE,
    READ_ONLY_PARAM,
    BUSY,
    NOT_IMPLEMENTED,
    ILLEGAL_COMMAND,
    INITIALIZATION_FAILED,
    LOAD_CALIBRATION_FAILED,
    SENSOR_LOCKED,
    AVERAGE_ZERO_OFFSET_TIMEOUT,
    AVERAGE_ZERO_OFFSET_ERROR,
};

class TSResponseStates
{
public:
    TSResponseStates() = delete;
    static constexpr std::size_t Count = 14;

    static std::uint8_t id(TSResponseState state);
    static std::string_view name(TSResponseState state);
    // The state with that byte, searched in table order; NA for a byte no state has.
    static TSResponseState of(std::uint8_t id);
};

inline QString toString(TSResponseState state)
{
    const std::string_view n = TSResponseStates::name(state);
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::torquesensor
