#include "quorra/iot/parameters/IoTParam.h"

#include <array>

namespace gantrel::quorra::iot::parameters {

constinit const IoTParam IoTParam::Response{"Response", 0, "H", 0x00};
constinit const IoTParam IoTParam::LE_FwVersionLSB{"LE_FwVersionLSB", 1, "H", 0x10};
constinit const IoTParam IoTParam::LE_FwVersionMSB{"LE_FwVersionMSB", 2, "H", 0x10};
constinit const IoTParam IoTParam::IOTSerial0{"IOTSerial0", 3, "BB", 0x10};
constinit const IoTParam IoTParam::IOTSerial1{"IOTSerial1", 4, "BB", 0x10};
constinit const IoTParam IoTParam::IOTSerial2{"IOTSerial2", 5, "BB", 0x10};
constinit const IoTParam IoTParam::IOTSerial3{"IOTSerial3", 6, "BB", 0x10};
constinit const IoTParam IoTParam::IOTSoc{"IOTSoc", 7, "H", 0x10};

namespace {

constexpr std::array<const IoTParam *, IoTParam::Count> kRows{
    &IoTParam::Response,   &IoTParam::LE_FwVersionLSB, &IoTParam::LE_FwVersionMSB, &IoTParam::IOTSerial0,
    &IoTParam::IOTSerial1, &IoTParam::IOTSerial2,      &IoTParam::IOTSerial3,      &IoTParam::IOTSoc,
};

} // namespace

std::vector<const IoTParam *> IoTParam::values()
{
    return {kRows.begin(), kRows.end()};
}

const IoTParam *IoTParam::byId(std::uint32_t id)
{
    return id < kRows.size() ? kRows[id] : nullptr;
}

} // namespace gantrel::quorra::iot::parameters
