#include "connectivity/peakcan/CANChannelInformation.h"

#include <algorithm>
#include <stdexcept>

namespace gantrel::connectivity::peakcan {

CANChannelInformation::CANChannelInformation(std::uint16_t handle, std::uint8_t type, std::uint8_t controller,
                                             std::uint32_t features, const std::vector<char>& name, std::uint32_t id,
                                             std::uint32_t condition)
    : channel_handle(handle)
    , device_type(type)
    , controller_number(controller)
    , device_features(features)
    , device_id(id)
    , channel_condition(condition)
{
    if (name.size() != kNameLength)
        throw std::invalid_argument("Wrong array size !");
    std::copy(name.begin(), name.end(), device_name);
}

} // namespace gantrel::connectivity::peakcan
