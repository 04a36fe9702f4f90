#pragma once
// The gear sensor's parameter ids: only the Response row. The gear sensor has no parameter
// request ids of its own, so nothing is ever requested from it.
#include "quorra/parameters/AccessByteParam.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::gearsensor {

class GearSensorParam final : public ::gantrel::quorra::parameters::AccessByteParam
{
public:
    static constexpr std::size_t Count = 1;

    constexpr ~GearSensorParam() override = default;
    GearSensorParam(const GearSensorParam &) = delete;
    GearSensorParam &operator=(const GearSensorParam &) = delete;

    static std::vector<const GearSensorParam *> values() { return {&Response}; }

    static const GearSensorParam Response;

private:
    constexpr GearSensorParam(std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : ::gantrel::quorra::parameters::AccessByteParam(name, id, mask, access)
    {
    }
};

} // namespace gantrel::quorra::gearsensor
