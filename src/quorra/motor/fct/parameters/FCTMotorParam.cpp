#include "quorra/motor/fct/parameters/FCTMotorParam.h"

#include <algorithm>
#include <array>

namespace gantrel::quorra::motor::fct::parameters {

constinit const FCTMotorParam FCTMotorParam::Response{0, "Response", 0x400, "H", 0x00};
constinit const FCTMotorParam FCTMotorParam::Rst{1, "Rst", 0x01, "H", 0x03};
constinit const FCTMotorParam FCTMotorParam::Go2BL{2, "Go2BL", 0x02, "H", 0x03};
constinit const FCTMotorParam FCTMotorParam::AN_U_12V_Val{3, "AN_U_12V_Val", 0x10, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_U_50V_Val{4, "AN_U_50V_Val", 0x11, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_U_50V_Chrg_Val{5, "AN_U_50V_Chrg_Val", 0x12, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_U_Phase_A_Val{6, "AN_U_Phase_A_Val", 0x13, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_U_Phase_B_Val{7, "AN_U_Phase_B_Val", 0x14, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_U_Phase_C_Val{8, "AN_U_Phase_C_Val", 0x15, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_I_Phase_A_Val{9, "AN_I_Phase_A_Val", 0x16, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::AN_I_Phase_B_Val{10, "AN_I_Phase_B_Val", 0x17, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_I_Light_Val{11, "AN_I_Light_Val", 0x18, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_T_Board_Val{12, "AN_T_Board_Val", 0x19, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_T_Gears_Val{13, "AN_T_Gears_Val", 0x1A, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_T_MCU_Val{14, "AN_T_MCU_Val", 0x1B, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_I_Phase_C_Val{15, "AN_I_Phase_C_Val", 0x1C, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::AN_U_Light_Val{16, "AN_U_Light_Val", 0x1D, "H", 0x10};
constinit const FCTMotorParam FCTMotorParam::GPIO_12V_P_Val{17, "GPIO_12V_P_Val", 0x40, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_5V_Val{18, "GPIO_5V_Val", 0x41, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_3V3_P_Val{19, "GPIO_3V3_P_Val", 0x42, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_LSS_Phase_A_Val{20, "GPIO_LSS_Phase_A_Val", 0x43, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_LSS_Phase_B_Val{21, "GPIO_LSS_Phase_B_Val", 0x44, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_LSS_Phase_C_Val{22, "GPIO_LSS_Phase_C_Val", 0x45, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_HSS_Phase_A_Val{23, "GPIO_HSS_Phase_A_Val", 0x46, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_HSS_Phase_B_Val{24, "GPIO_HSS_Phase_B_Val", 0x47, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_HSS_Phase_C_Val{25, "GPIO_HSS_Phase_C_Val", 0x48, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_OC_Evt_Phase_Val{26, "GPIO_OC_Evt_Phase_Val", 0x49, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::GPIO_LIGHT_Val{27, "GPIO_LIGHT_Val", 0x4A, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::SPI_PPT_Val{28, "SPI_PPT_Val", 0x80, "H", 0x14};
constinit const FCTMotorParam FCTMotorParam::I2C_WhoAmI_Val{29, "I2C_WhoAmI_Val", 0x81, "H", 0x10};

namespace {

constexpr std::array<const FCTMotorParam *, FCTMotorParam::Count> kRows{
    &FCTMotorParam::Response,
    &FCTMotorParam::Rst,
    &FCTMotorParam::Go2BL,
    &FCTMotorParam::AN_U_12V_Val,
    &FCTMotorParam::AN_U_50V_Val,
    &FCTMotorParam::AN_U_50V_Chrg_Val,
    &FCTMotorParam::AN_U_Phase_A_Val,
    &FCTMotorParam::AN_U_Phase_B_Val,
    &FCTMotorParam::AN_U_Phase_C_Val,
    &FCTMotorParam::AN_I_Phase_A_Val,
    &FCTMotorParam::AN_I_Phase_B_Val,
    &FCTMotorParam::AN_I_Light_Val,
    &FCTMotorParam::AN_T_Board_Val,
    &FCTMotorParam::AN_T_Gears_Val,
    &FCTMotorParam::AN_T_MCU_Val,
    &FCTMotorParam::AN_I_Phase_C_Val,
    &FCTMotorParam::AN_U_Light_Val,
    &FCTMotorParam::GPIO_12V_P_Val,
    &FCTMotorParam::GPIO_5V_Val,
    &FCTMotorParam::GPIO_3V3_P_Val,
    &FCTMotorParam::GPIO_LSS_Phase_A_Val,
    &FCTMotorParam::GPIO_LSS_Phase_B_Val,
    &FCTMotorParam::GPIO_LSS_Phase_C_Val,
    &FCTMotorParam::GPIO_HSS_Phase_A_Val,
    &FCTMotorParam::GPIO_HSS_Phase_B_Val,
    &FCTMotorParam::GPIO_HSS_Phase_C_Val,
    &FCTMotorParam::GPIO_OC_Evt_Phase_Val,
    &FCTMotorParam::GPIO_LIGHT_Val,
    &FCTMotorParam::SPI_PPT_Val,
    &FCTMotorParam::I2C_WhoAmI_Val,
};

} // namespace

std::vector<const FCTMotorParam *> FCTMotorParam::values()
{
    return {kRows.begin(), kRows.end()};
}

const FCTMotorParam *FCTMotorParam::byId(std::uint32_t id)
{
    const auto it = std::find_if(kRows.begin(), kRows.end(), [id](const FCTMotorParam *r) { return r->getId() == id; });
    return it != kRows.end() ? *it : nullptr;
}

const FCTMotorParam *FCTMotorParam::byName(std::string_view name)
{
    const auto it = std::find_if(kRows.begin(), kRows.end(),
                                 [name](const FCTMotorParam *r) { return r->name() == name; });
    return it != kRows.end() ? *it : nullptr;
}

} // namespace gantrel::quorra::motor::fct::parameters
