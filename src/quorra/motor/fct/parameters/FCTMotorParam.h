#pragma once
// The parameter ids a Quorra motor answers in its factory-test mode (requests on the factory-test
// id pair only), with the access byte layout of the motor's ordinary table; every value is "H".
#include "quorra/parameters/AccessByteParam.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::motor::fct::parameters {

class FCTMotorParam final : public gantrel::quorra::parameters::AccessByteFCTParam
{
public:
    static constexpr std::size_t Count = 30;

    constexpr ~FCTMotorParam() override = default;
    FCTMotorParam(const FCTMotorParam &) = delete;
    FCTMotorParam &operator=(const FCTMotorParam &) = delete;

    // Position in the table, from 0.
    constexpr int order() const { return m_order; }

    // Every row in table order, as a new list.
    static std::vector<const FCTMotorParam *> values();
    // The row with that id or that name (case-sensitive); nullptr when there is none.
    static const FCTMotorParam *byId(std::uint32_t id);
    static const FCTMotorParam *byName(std::string_view name);

    // The rows, in table order. Ids do not follow the order: Response is 0x400.
    static const FCTMotorParam Response;
    static const FCTMotorParam Rst;
    static const FCTMotorParam Go2BL;
    static const FCTMotorParam AN_U_12V_Val;
    static const FCTMotorParam AN_U_50V_Val;
    static const FCTMotorParam AN_U_50V_Chrg_Val;
    static const FCTMotorParam AN_U_Phase_A_Val;
    static const FCTMotorParam AN_U_Phase_B_Val;
    static const FCTMotorParam AN_U_Phase_C_Val;
    static const FCTMotorParam AN_I_Phase_A_Val;
    static const FCTMotorParam AN_I_Phase_B_Val;
    static const FCTMotorParam AN_I_Light_Val;
    static const FCTMotorParam AN_T_Board_Val;
    static const FCTMotorParam AN_T_Gears_Val;
    static const FCTMotorParam AN_T_MCU_Val;
    static const FCTMotorParam AN_I_Phase_C_Val;
    static const FCTMotorParam AN_U_Light_Val;
    static const FCTMotorParam GPIO_12V_P_Val;
    static const FCTMotorParam GPIO_5V_Val;
    static const FCTMotorParam GPIO_3V3_P_Val;
    static const FCTMotorParam GPIO_LSS_Phase_A_Val;
    static const FCTMotorParam GPIO_LSS_Phase_B_Val;
    static const FCTMotorParam GPIO_LSS_Phase_C_Val;
    static const FCTMotorParam GPIO_HSS_Phase_A_Val;
    static const FCTMotorParam GPIO_HSS_Phase_B_Val;
    static const FCTMotorParam GPIO_HSS_Phase_C_Val;
    static const FCTMotorParam GPIO_OC_Evt_Phase_Val;
    static const FCTMotorParam GPIO_LIGHT_Val;
    static const FCTMotorParam SPI_PPT_Val;
    static const FCTMotorParam I2C_WhoAmI_Val;

private:
    constexpr FCTMotorParam(int order, std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : gantrel::quorra::parameters::AccessByteFCTParam(name, id, mask, access), m_order(order)
    {
    }

    int m_order;
};

} // namespace gantrel::quorra::motor::fct::parameters
