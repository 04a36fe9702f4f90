#include "quorra/motor/fct/parameters/FCTMotorParameter.h"

#include "quorra/motor/fct/parameters/FCTMotorParam.h"

#include <array>

namespace gantrel::quorra::motor::fct::parameters {

const FCTMotorParameter::Void::Executable FCTMotorParameter::RESET{FCTMotorParam::Rst};
const FCTMotorParameter::Void::Executable FCTMotorParameter::GO2BL{FCTMotorParam::Go2BL};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_U_12V_VALUE{FCTMotorParam::AN_U_12V_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_U_50V_VALUE{FCTMotorParam::AN_U_50V_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_U_50V_CHARGE_VALUE{FCTMotorParam::AN_U_50V_Chrg_Val,
                                                                                    1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_U_PHASE_A_VALUE{FCTMotorParam::AN_U_Phase_A_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_U_PHASE_B_VALUE{FCTMotorParam::AN_U_Phase_B_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_U_PHASE_C_VALUE{FCTMotorParam::AN_U_Phase_C_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_I_PHASE_A_VALUE{FCTMotorParam::AN_I_Phase_A_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_I_PHASE_B_VALUE{FCTMotorParam::AN_I_Phase_B_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_I_LIGHT_VALUE{FCTMotorParam::AN_I_Light_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_T_BOARD_VALUE{FCTMotorParam::AN_T_Board_Val, 10.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_T_GEARS_VALUE{FCTMotorParam::AN_T_Gears_Val, 10.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_T_MCU_VALUE{FCTMotorParam::AN_T_MCU_Val, 10.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_I_PHASE_C_VALUE{FCTMotorParam::AN_I_Phase_C_Val, 1000.0};
const FCTMotorParameter::UDouble::Readable FCTMotorParameter::AN_U_LIGHT_VALUE{FCTMotorParam::AN_U_Light_Val, 1000.0};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_12V_P_VALUE{FCTMotorParam::GPIO_12V_P_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_5V_VALUE{FCTMotorParam::GPIO_5V_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_3V3_P_VALUE{FCTMotorParam::GPIO_3V3_P_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_LSS_PHASE_A_VALUE{
    FCTMotorParam::GPIO_LSS_Phase_A_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_LSS_PHASE_B_VALUE{
    FCTMotorParam::GPIO_LSS_Phase_B_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_LSS_PHASE_C_VALUE{
    FCTMotorParam::GPIO_LSS_Phase_C_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_HSS_PHASE_A_VALUE{
    FCTMotorParam::GPIO_HSS_Phase_A_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_HSS_PHASE_B_VALUE{
    FCTMotorParam::GPIO_HSS_Phase_B_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_HSS_PHASE_C_VALUE{
    FCTMotorParam::GPIO_HSS_Phase_C_Val};
const FCTMotorParameter::UInt::Readable FCTMotorParameter::GPIO_OC_EVT_PHASE_VALUE{FCTMotorParam::GPIO_OC_Evt_Phase_Val};
const FCTMotorParameter::UInt::ReadableWritable FCTMotorParameter::GPIO_LIGHT_VALUE{FCTMotorParam::GPIO_LIGHT_Val};
const FCTMotorParameter::UInt::Writable FCTMotorParameter::SPI_PPT_VALUE{FCTMotorParam::SPI_PPT_Val};
const FCTMotorParameter::UInt::Readable FCTMotorParameter::I2C_WHOAMI_VALUE{FCTMotorParam::I2C_WhoAmI_Val};

std::span<const FCTMotorParameter::Entry> FCTMotorParameter::entries()
{
    static const std::array<Entry, 29> all{{
        {"RESET", &FCTMotorParameter::RESET},
        {"GO2BL", &FCTMotorParameter::GO2BL},
        {"AN_U_12V_VALUE", &FCTMotorParameter::AN_U_12V_VALUE},
        {"AN_U_50V_VALUE", &FCTMotorParameter::AN_U_50V_VALUE},
        {"AN_U_50V_CHARGE_VALUE", &FCTMotorParameter::AN_U_50V_CHARGE_VALUE},
        {"AN_U_PHASE_A_VALUE", &FCTMotorParameter::AN_U_PHASE_A_VALUE},
        {"AN_U_PHASE_B_VALUE", &FCTMotorParameter::AN_U_PHASE_B_VALUE},
        {"AN_U_PHASE_C_VALUE", &FCTMotorParameter::AN_U_PHASE_C_VALUE},
        {"AN_I_PHASE_A_VALUE", &FCTMotorParameter::AN_I_PHASE_A_VALUE},
        {"AN_I_PHASE_B_VALUE", &FCTMotorParameter::AN_I_PHASE_B_VALUE},
        {"AN_I_LIGHT_VALUE", &FCTMotorParameter::AN_I_LIGHT_VALUE},
        {"AN_T_BOARD_VALUE", &FCTMotorParameter::AN_T_BOARD_VALUE},
        {"AN_T_GEARS_VALUE", &FCTMotorParameter::AN_T_GEARS_VALUE},
        {"AN_T_MCU_VALUE", &FCTMotorParameter::AN_T_MCU_VALUE},
        {"AN_I_PHASE_C_VALUE", &FCTMotorParameter::AN_I_PHASE_C_VALUE},
        {"AN_U_LIGHT_VALUE", &FCTMotorParameter::AN_U_LIGHT_VALUE},
        {"GPIO_12V_P_VALUE", &FCTMotorParameter::GPIO_12V_P_VALUE},
        {"GPIO_5V_VALUE", &FCTMotorParameter::GPIO_5V_VALUE},
        {"GPIO_3V3_P_VALUE", &FCTMotorParameter::GPIO_3V3_P_VALUE},
        {"GPIO_LSS_PHASE_A_VALUE", &FCTMotorParameter::GPIO_LSS_PHASE_A_VALUE},
        {"GPIO_LSS_PHASE_B_VALUE", &FCTMotorParameter::GPIO_LSS_PHASE_B_VALUE},
        {"GPIO_LSS_PHASE_C_VALUE", &FCTMotorParameter::GPIO_LSS_PHASE_C_VALUE},
        {"GPIO_HSS_PHASE_A_VALUE", &FCTMotorParameter::GPIO_HSS_PHASE_A_VALUE},
        {"GPIO_HSS_PHASE_B_VALUE", &FCTMotorParameter::GPIO_HSS_PHASE_B_VALUE},
        {"GPIO_HSS_PHASE_C_VALUE", &FCTMotorParameter::GPIO_HSS_PHASE_C_VALUE},
        {"GPIO_OC_EVT_PHASE_VALUE", &FCTMotorParameter::GPIO_OC_EVT_PHASE_VALUE},
        {"GPIO_LIGHT_VALUE", &FCTMotorParameter::GPIO_LIGHT_VALUE},
        {"SPI_PPT_VALUE", &FCTMotorParameter::SPI_PPT_VALUE},
        {"I2C_WHOAMI_VALUE", &FCTMotorParameter::I2C_WHOAMI_VALUE},
    }};
    return all;
}

const ::gantrel::quorra::parameters::Parameter *FCTMotorParameter::byName(std::string_view name)
{
    return Entry::find(entries(), name);
}

} // namespace gantrel::quorra::motor::fct::parameters
