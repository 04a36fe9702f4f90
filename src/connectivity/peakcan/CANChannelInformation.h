#pragma once

#include <cstdint>
#include <vector>

namespace gantrel::connectivity::peakcan {

// One attached channel as PCAN-Basic describes it (native layout).
struct CANChannelInformation
{
    static constexpr int kNameLength = 33;

    std::uint16_t channel_handle = 0;
    std::uint8_t device_type = 0;
    std::uint8_t controller_number = 0;
    std::uint32_t device_features = 0;
    char device_name[kNameLength] = {};
    std::uint32_t device_id = 0;
    std::uint32_t channel_condition = 0;

    CANChannelInformation() = default;
    // Throws std::invalid_argument "Wrong array size !" unless the name holds exactly 33 bytes.
    CANChannelInformation(std::uint16_t handle, std::uint8_t type, std::uint8_t controller, std::uint32_t features,
                          const std::vector<char>& name, std::uint32_t id, std::uint32_t condition);
};

static_assert(sizeof(CANChannelInformation) == 52);

} // namespace gantrel::connectivity::peakcan
