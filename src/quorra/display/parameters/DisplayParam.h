#pragma once
// The display's parameter ids: for each 16-bit id its value format and its access byte
// (execute bits 0-1, write bits 2-3, read bits 4-5; 1 plain, 3 authenticated). The ids run from
// 0 to 0x2F without id 3, then LedTest 0x101 and ErrorInjection 0x102: look rows up by id, not
// by position. The rows are constant-initialised, so they exist before any code runs.
#include "quorra/parameters/AccessByteParam.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::display::parameters {

class DisplayParam final : public ::gantrel::quorra::parameters::AccessByteParam
{
public:
    static constexpr std::size_t Count = 49;

    constexpr ~DisplayParam() override = default;
    DisplayParam(const DisplayParam &) = delete;
    DisplayParam &operator=(const DisplayParam &) = delete;

    // Every row in table order, as a new list; the row with that id, or nullptr.
    static std::vector<const DisplayParam *> values();
    static const DisplayParam *byId(std::uint32_t id);

    static const DisplayParam Response;
    static const DisplayParam Restart;
    static const DisplayParam Go2BL;
    static const DisplayParam SerNumLSB;
    static const DisplayParam SerNumMSB;
    static const DisplayParam PrdDateLSB;
    static const DisplayParam PrdDateMSB;
    static const DisplayParam WindFactLSB;
    static const DisplayParam WindFactMSB;
    static const DisplayParam PrdFac;
    static const DisplayParam SetState;
    static const DisplayParam SilentPowerOn;
    static const DisplayParam BLEPassKeyLSB;
    static const DisplayParam BLEPassKeyMSB;
    static const DisplayParam ControlType;
    static const DisplayParam SNDatePlaceArticleLSB;
    static const DisplayParam SNDatePlaceArticleMSB;
    static const DisplayParam DispHWVer;
    static const DisplayParam DispFWVersionLSB;
    static const DisplayParam DispFWVersionMSB;
    static const DisplayParam DispDeviceTypeID;
    static const DisplayParam BattHWVersion;
    static const DisplayParam BattFWVersionLSB;
    static const DisplayParam BattFWVersionMSB;
    static const DisplayParam BattDeviceTypeID;
    static const DisplayParam TSHWVersion;
    static const DisplayParam TSFWVersionLSB;
    static const DisplayParam TSFWVersionMSB;
    static const DisplayParam TSDeviceTypeID;
    static const DisplayParam IOTHWVersion;
    static const DisplayParam IOTFWVersionLSB;
    static const DisplayParam IOTFWVersionMSB;
    static const DisplayParam IOTDeviceTypeID;
    static const DisplayParam GSHWVersion;
    static const DisplayParam GSFWVersionLSB;
    static const DisplayParam GSFWVersionMSB;
    static const DisplayParam GSDeviceTypeID;
    static const DisplayParam DispPcbSerial1;
    static const DisplayParam DispPcbSerial2;
    static const DisplayParam DispPcbSerial3;
    static const DisplayParam DispPcbArticleNumberLSB;
    static const DisplayParam DispPcbArticleNumberMSB;
    static const DisplayParam DispBLVersionLSB;
    static const DisplayParam DispBLVersionMSB;
    static const DisplayParam ControlMapping;
    static const DisplayParam ANTDeviceID;
    static const DisplayParam EventLogErase;
    static const DisplayParam LedTest;
    static const DisplayParam ErrorInjection;

private:
    constexpr DisplayParam(std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : ::gantrel::quorra::parameters::AccessByteParam(name, id, mask, access)
    {
    }
};

} // namespace gantrel::quorra::display::parameters
