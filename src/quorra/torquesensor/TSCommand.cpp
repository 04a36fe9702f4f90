#include "quorra/torquesensor/TSCommand.h"

#include <array>

namespace gantrel::quorra::torquesensor {

constinit const TSCommand TSCommand::AVERAGED_ZERO_OFFSET{0, "AVERAGED_ZERO_OFFSET", 20000, 0x15, 0x15, true};
constinit const TSCommand TSCommand::READ_PARAMETER{1, "READ_PARAMETER", 2000, 0x31, 0x31, false};
constinit const TSCommand TSCommand::WRITE_PARAMETER{2, "WRITE_PARAMETER", 1000, 0x32, 0x32, true};
constinit const TSCommand TSCommand::STORE_SETTINGS{3, "STORE_SETTINGS", 300, 0x33, 0x33, false};
constinit const TSCommand TSCommand::INSTANT_ZERO_OFFSET{4, "INSTANT_ZERO_OFFSET", 300, 0x35, 0x35, true};
constinit const TSCommand TSCommand::LOAD_CALIBRATION{5, "LOAD_CALIBRATION", 300, 0x38, 0x38, true};
constinit const TSCommand TSCommand::LOW_POWER_MODE{6, "LOW_POWER_MODE", 300, 0x3B, 0x3B, true};
constinit const TSCommand TSCommand::RESET_DTC_LUT{7, "RESET_DTC_LUT", 300, 0x4C, 0x4C, true};
constinit const TSCommand TSCommand::JUMP_TO_CAN_BOOTLOADER{8, "JUMP_TO_CAN_BOOTLOADER", 300, 0x70, 0x06, false};
constinit const TSCommand TSCommand::SOFT_RESET_TS{9, "SOFT_RESET_TS", 300, 0x7C, 0x7C, true};
constinit const TSCommand TSCommand::RESET_CALIBRATED_VALUES{10, "RESET_CALIBRATED_VALUES", 300, 0x7D, 0x7D, true};
constinit const TSCommand TSCommand::RESET_CUSTOMER_VALUES{11, "RESET_CUSTOMER_VALUES", 300, 0x7E, 0x7E, true};
constinit const TSCommand TSCommand::PASSWORD{12, "PASSWORD", 300, 0x7F, 0x7F, false};

std::vector<const TSCommand *> TSCommand::values()
{
    return {&AVERAGED_ZERO_OFFSET,
            &READ_PARAMETER,
            &WRITE_PARAMETER,
            &STORE_SETTINGS,
            &INSTANT_ZERO_OFFSET,
            &LOAD_CALIBRATION,
            &LOW_POWER_MODE,
            &RESET_DTC_LUT,
            &JUMP_TO_CAN_BOOTLOADER,
            &SOFT_RESET_TS,
            &RESET_CALIBRATED_VALUES,
            &RESET_CUSTOMER_VALUES,
            &PASSWORD};
}

} // namespace gantrel::quorra::torquesensor
