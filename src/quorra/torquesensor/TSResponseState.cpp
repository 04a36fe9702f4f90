#include "quorra/torquesensor/TSResponseState.h"

#include <array>

namespace gantrel::quorra::torquesensor {

namespace {

struct Row
{
    std::string_view name;
    std::uint8_t id;
};

constexpr std::array<Row, TSResponseStates::Count> kRows{{
    {"NA", 0x00},
    {"OK", 0x80},
    {"CRC_ERROR", 0x81},
    {"ILLEGAL_PARAMETER", 0x82},
    {"ILLEGAL_PARAMETER_VALUE", 0x83},
    {"READ_ONLY_PARAM", 0x84},
    {"BUSY", 0x85},
    {"NOT_IMPLEMENTED", 0x86},
    {"ILLEGAL_COMMAND", 0x87},
    {"INITIALIZATION_FAILED", 0x88},
    {"LOAD_CALIBRATION_FAILED", 0x89},
    {"SENSOR_LOCKED", 0x8A},
    {"AVERAGE_ZERO_OFFSET_TIMEOUT", 0xF4},
    {"AVERAGE_ZERO_OFFSET_ERROR", 0xF1},
}};

} // namespace

std::uint8_t TSResponseStates::id(TSResponseState state)
{
    return kRows[static_cast<std::size_t>(state)].id;
}

std::string_view TSResponseStates::name(TSResponseState state)
{
    return kRows[static_cast<std::size_t>(state)].name;
}

TSResponseState TSResponseStates::of(std::uint8_t id)
{
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i].id == id)
            return static_cast<TSResponseState>(i);
    return TSResponseState::NA;
}

} // namespace gantrel::quorra::torquesensor
