#pragma once
// The IoT module's parameter ids: firmware-version words, the serial number in four pieces and
// the state of charge, all read-only on the plain request id. The id of every row equals its
// position; constant-initialised.
#include "quorra/parameters/AccessByteParam.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::iot::parameters {

class IoTParam final : public ::gantrel::quorra::parameters::AccessByteParam
{
public:
    static constexpr std::size_t Count = 8;

    constexpr ~IoTParam() override = default;
    IoTParam(const IoTParam &) = delete;
    IoTParam &operator=(const IoTParam &) = delete;

    static std::vector<const IoTParam *> values();
    static const IoTParam *byId(std::uint32_t id);

    static const IoTParam Response;
    static const IoTParam LE_FwVersionLSB;
    static const IoTParam LE_FwVersionMSB;
    static const IoTParam IOTSerial0;
    static const IoTParam IOTSerial1;
    static const IoTParam IOTSerial2;
    static const IoTParam IOTSerial3;
    static const IoTParam IOTSoc;

private:
    constexpr IoTParam(std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : ::gantrel::quorra::parameters::AccessByteParam(name, id, mask, access)
    {
    }
};

} // namespace gantrel::quorra::iot::parameters
