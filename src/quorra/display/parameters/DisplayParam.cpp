#include "quorra/display/parameters/DisplayParam.h"

#include <array>

namespace gantrel::quorra::display::parameters {

constinit const DisplayParam DisplayParam::Response{"Response", 0x000, "H", 0x00};
constinit const DisplayParam DisplayParam::Restart{"Restart", 0x001, "H", 0x03};
constinit const DisplayParam DisplayParam::Go2BL{"Go2BL", 0x002, "H", 0x03};
constinit const DisplayParam DisplayParam::SerNumLSB{"SerNumLSB", 0x004, "H", 0x1C};
constinit const DisplayParam DisplayParam::SerNumMSB{"SerNumMSB", 0x005, "H", 0x1C};
constinit const DisplayParam DisplayParam::PrdDateLSB{"PrdDateLSB", 0x006, "H", 0x1C};
constinit const DisplayParam DisplayParam::PrdDateMSB{"PrdDateMSB", 0x007, "H", 0x1C};
constinit const DisplayParam DisplayParam::WindFactLSB{"WindFactLSB", 0x008, "H", 0x1C};
constinit const DisplayParam DisplayParam::WindFactMSB{"WindFactMSB", 0x009, "H", 0x1C};
constinit const DisplayParam DisplayParam::PrdFac{"PrdFac", 0x00A, "H", 0x1C};
constinit const DisplayParam DisplayParam::SetState{"SetState", 0x00B, "H", 0x01};
constinit const DisplayParam DisplayParam::SilentPowerOn{"SilentPowerOn", 0x00C, "H", 0x01};
constinit const DisplayParam DisplayParam::BLEPassKeyLSB{"BLEPassKeyLSB", 0x00D, "H", 0x3C};
constinit const DisplayParam DisplayParam::BLEPassKeyMSB{"BLEPassKeyMSB", 0x00E, "H", 0x3C};
constinit const DisplayParam DisplayParam::ControlType{"ControlType", 0x00F, "H", 0x1C};
constinit const DisplayParam DisplayParam::SNDatePlaceArticleLSB{"SNDatePlaceArticleLSB", 0x010, "H", 0x1C};
constinit const DisplayParam DisplayParam::SNDatePlaceArticleMSB{"SNDatePlaceArticleMSB", 0x011, "H", 0x1C};
constinit const DisplayParam DisplayParam::DispHWVer{"DispHWVer", 0x012, "B", 0x1C};
constinit const DisplayParam DisplayParam::DispFWVersionLSB{"DispFWVersionLSB", 0x013, "H", 0x10};
constinit const DisplayParam DisplayParam::DispFWVersionMSB{"DispFWVersionMSB", 0x014, "H", 0x10};
constinit const DisplayParam DisplayParam::DispDeviceTypeID{"DispDeviceTypeID", 0x015, "B", 0x10};
constinit const DisplayParam DisplayParam::BattHWVersion{"BattHWVersion", 0x016, "B", 0x10};
constinit const DisplayParam DisplayParam::BattFWVersionLSB{"BattFWVersionLSB", 0x017, "H", 0x10};
constinit const DisplayParam DisplayParam::BattFWVersionMSB{"BattFWVersionMSB", 0x018, "H", 0x10};
constinit const DisplayParam DisplayParam::BattDeviceTypeID{"BattDeviceTypeID", 0x019, "B", 0x10};
constinit const DisplayParam DisplayParam::TSHWVersion{"TSHWVersion", 0x01A, "B", 0x10};
constinit const DisplayParam DisplayParam::TSFWVersionLSB{"TSFWVersionLSB", 0x01B, "H", 0x10};
constinit const DisplayParam DisplayParam::TSFWVersionMSB{"TSFWVersionMSB", 0x01C, "H", 0x10};
constinit const DisplayParam DisplayParam::TSDeviceTypeID{"TSDeviceTypeID", 0x01D, "B", 0x10};
constinit const DisplayParam DisplayParam::IOTHWVersion{"IOTHWVersion", 0x01E, "B", 0x10};
constinit const DisplayParam DisplayParam::IOTFWVersionLSB{"IOTFWVersionLSB", 0x01F, "H", 0x10};
constinit const DisplayParam DisplayParam::IOTFWVersionMSB{"IOTFWVersionMSB", 0x020, "H", 0x10};
constinit const DisplayParam DisplayParam::IOTDeviceTypeID{"IOTDeviceTypeID", 0x021, "B", 0x10};
constinit const DisplayParam DisplayParam::GSHWVersion{"GSHWVersion", 0x022, "B", 0x10};
constinit const DisplayParam DisplayParam::GSFWVersionLSB{"GSFWVersionLSB", 0x023, "H", 0x10};
constinit const DisplayParam DisplayParam::GSFWVersionMSB{"GSFWVersionMSB", 0x024, "H", 0x10};
constinit const DisplayParam DisplayParam::GSDeviceTypeID{"GSDeviceTypeID", 0x025, "B", 0x10};
constinit const DisplayParam DisplayParam::DispPcbSerial1{"DispPcbSerial1", 0x026, "H", 0x1C};
constinit const DisplayParam DisplayParam::DispPcbSerial2{"DispPcbSerial2", 0x027, "H", 0x1C};
constinit const DisplayParam DisplayParam::DispPcbSerial3{"DispPcbSerial3", 0x028, "H", 0x1C};
constinit const DisplayParam DisplayParam::DispPcbArticleNumberLSB{"DispPcbArticleNumberLSB", 0x029, "H", 0x1C};
constinit const DisplayParam DisplayParam::DispPcbArticleNumberMSB{"DispPcbArticleNumberMSB", 0x02A, "H", 0x1C};
constinit const DisplayParam DisplayParam::DispBLVersionLSB{"DispBLVersionLSB", 0x02B, "H", 0x10};
constinit const DisplayParam DisplayParam::DispBLVersionMSB{"DispBLVersionMSB", 0x02C, "H", 0x10};
constinit const DisplayParam DisplayParam::ControlMapping{"ControlMapping", 0x02D, "H", 0x14};
constinit const DisplayParam DisplayParam::ANTDeviceID{"ANTDeviceID", 0x02E, "H", 0x10};
constinit const DisplayParam DisplayParam::EventLogErase{"EventLogErase", 0x02F, "H", 0x03};
constinit const DisplayParam DisplayParam::LedTest{"LedTest", 0x101, "BB", 0x03};
constinit const DisplayParam DisplayParam::ErrorInjection{"ErrorInjection", 0x102, "B", 0x03};

namespace {

constexpr std::array<const DisplayParam *, DisplayParam::Count> kRows{
    &DisplayParam::Response,
    &DisplayParam::Restart,
    &DisplayParam::Go2BL,
    &DisplayParam::SerNumLSB,
    &DisplayParam::SerNumMSB,
    &DisplayParam::PrdDateLSB,
    &DisplayParam::PrdDateMSB,
    &DisplayParam::WindFactLSB,
    &DisplayParam::WindFactMSB,
    &DisplayParam::PrdFac,
    &DisplayParam::SetState,
    &DisplayParam::SilentPowerOn,
    &DisplayParam::BLEPassKeyLSB,
    &DisplayParam::BLEPassKeyMSB,
    &DisplayParam::ControlType,
    &DisplayParam::SNDatePlaceArticleLSB,
    &DisplayParam::SNDatePlaceArticleMSB,
    &DisplayParam::DispHWVer,
    &DisplayParam::DispFWVersionLSB,
    &DisplayParam::DispFWVersionMSB,
    &DisplayParam::DispDeviceTypeID,
    &DisplayParam::BattHWVersion,
    &DisplayParam::BattFWVersionLSB,
    &DisplayParam::BattFWVersionMSB,
    &DisplayParam::BattDeviceTypeID,
    &DisplayParam::TSHWVersion,
    &DisplayParam::TSFWVersionLSB,
    &DisplayParam::TSFWVersionMSB,
    &DisplayParam::TSDeviceTypeID,
    &DisplayParam::IOTHWVersion,
    &DisplayParam::IOTFWVersionLSB,
    &DisplayParam::IOTFWVersionMSB,
    &DisplayParam::IOTDeviceTypeID,
    &DisplayParam::GSHWVersion,
    &DisplayParam::GSFWVersionLSB,
    &DisplayParam::GSFWVersionMSB,
    &DisplayParam::GSDeviceTypeID,
    &DisplayParam::DispPcbSerial1,
    &DisplayParam::DispPcbSerial2,
    &DisplayParam::DispPcbSerial3,
    &DisplayParam::DispPcbArticleNumberLSB,
    &DisplayParam::DispPcbArticleNumberMSB,
    &DisplayParam::DispBLVersionLSB,
    &DisplayParam::DispBLVersionMSB,
    &DisplayParam::ControlMapping,
    &DisplayParam::ANTDeviceID,
    &DisplayParam::EventLogErase,
    &DisplayParam::LedTest,
    &DisplayParam::ErrorInjection,
};

} // namespace

std::vector<const DisplayParam *> DisplayParam::values()
{
    return {kRows.begin(), kRows.end()};
}

const DisplayParam *DisplayParam::byId(std::uint32_t id)
{
    for (const DisplayParam *row : kRows)
        if (row->getId() == id)
            return row;
    return nullptr;
}

} // namespace gantrel::quorra::display::parameters
