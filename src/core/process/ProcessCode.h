#pragma once
// The kinds of process, each with the numeric code that leads its errors' global codes and
// names its uploaded reports. Tables are data: one row per kind, in declaration order.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gantrel::core::process {

enum class ProcessCode {
    NA,
    BRE_INTERNAL_DIAGNOSIS,
    TRV_EOL2,
    BB_EOL,
    OKAPI_EOL,
    BB_EOL2_EOL,
    QOR_DRIVE_UNIT_EOL,
    QMV1_EOL,
    GLIMRA_HUB_EOL,
    HARTH_HUB_EOL,
    ORRIN_CONTROL_EOL,
    PRE_CHECK_ONE,
    PRE_CHECK_TWO,
    QOR_ADVANCED_DIAGNOSIS,
    QOR_OEM_EOL,
    QOR_INTERNAL_DIAGNOSIS,
    BRE_TORQUE_CALIBRATION,
    QOR_TORQUE_CALIBRATION_BASIC,
    QOR_MOTOR_FLASH_FIX,
    QOR_DEALER_SERVICE_SOS,
    QOR_DEALER_SERVICE_EOS,
    QOR_TS_AVZ_CALIBRATION_ADVANCED,
    BRE_TORVEL_AS,
    GLIMRA_HUB_EOL_VRN,
    HARTH_HUB_EOL_VRN,
    ORRIN_CONTROL_EOL_VRN,
    QOR_FIRMWARE_UPDATE,
    QOR_STAVEL_CONTROL_EOL,
    BRE_REMOTE_MZ_EOL,
    BRE_REMOTE_TZ_EOL,
    BRE_REMOTE_KZ_EOL,
    BRE_REMOTE_K_EOL,
    BRE_FIRMWARE_UPDATE,
    QOR_ACOUSTIC_EOL,
    KOVANTA_FIRMWARE_UPDATE,
    KOVANTA_PRE_CHECK_TWO,
};

struct ProcessCodeRow
{
    ProcessCode value;
    std::string_view name;
    std::int32_t code;
};

// In declaration order; the row of a value is at the value's position.
inline constexpr std::array<ProcessCodeRow, 36> ProcessCodeTable{{
    {ProcessCode::NA, "NA", 0},
    {ProcessCode::BRE_INTERNAL_DIAGNOSIS, "BRE_INTERNAL_DIAGNOSIS", 10},
    {ProcessCode::TRV_EOL2, "TRV_EOL2", 11},
    {ProcessCode::BB_EOL, "BB_EOL", 12},
    {ProcessCode::OKAPI_EOL, "OKAPI_EOL", 16},
    {ProcessCode::BB_EOL2_EOL, "BB_EOL2_EOL", 17},
    {ProcessCode::QOR_DRIVE_UNIT_EOL, "QOR_DRIVE_UNIT_EOL", 180},
    {ProcessCode::QMV1_EOL, "QMV1_EOL", 181},
    {ProcessCode::GLIMRA_HUB_EOL, "GLIMRA_HUB_EOL", 19},
    {ProcessCode::HARTH_HUB_EOL, "HARTH_HUB_EOL", 20},
    {ProcessCode::ORRIN_CONTROL_EOL, "ORRIN_CONTROL_EOL", 21},
    {ProcessCode::PRE_CHECK_ONE, "PRE_CHECK_ONE", 22},
    {ProcessCode::PRE_CHECK_TWO, "PRE_CHECK_TWO", 23},
    {ProcessCode::QOR_ADVANCED_DIAGNOSIS, "QOR_ADVANCED_DIAGNOSIS", 24},
    {ProcessCode::QOR_OEM_EOL, "QOR_OEM_EOL", 25},
    {ProcessCode::QOR_INTERNAL_DIAGNOSIS, "QOR_INTERNAL_DIAGNOSIS", 26},
    {ProcessCode::BRE_TORQUE_CALIBRATION, "BRE_TORQUE_CALIBRATION", 271},
    {ProcessCode::QOR_TORQUE_CALIBRATION_BASIC, "QOR_TORQUE_CALIBRATION_BASIC", 272},
    {ProcessCode::QOR_MOTOR_FLASH_FIX, "QOR_MOTOR_FLASH_FIX", 273},
    {ProcessCode::QOR_DEALER_SERVICE_SOS, "QOR_DEALER_SERVICE_SOS", 274},
    {ProcessCode::QOR_DEALER_SERVICE_EOS, "QOR_DEALER_SERVICE_EOS", 275},
    {ProcessCode::QOR_TS_AVZ_CALIBRATION_ADVANCED, "QOR_TS_AVZ_CALIBRATION_ADVANCED", 276},
    {ProcessCode::BRE_TORVEL_AS, "BRE_TORVEL_AS", 277},
    {ProcessCode::GLIMRA_HUB_EOL_VRN, "GLIMRA_HUB_EOL_VRN", 28},
    {ProcessCode::HARTH_HUB_EOL_VRN, "HARTH_HUB_EOL_VRN", 29},
    {ProcessCode::ORRIN_CONTROL_EOL_VRN, "ORRIN_CONTROL_EOL_VRN", 30},
    {ProcessCode::QOR_FIRMWARE_UPDATE, "QOR_FIRMWARE_UPDATE", 310},
    {ProcessCode::QOR_STAVEL_CONTROL_EOL, "QOR_STAVEL_CONTROL_EOL", 32},
    {ProcessCode::BRE_REMOTE_MZ_EOL, "BRE_REMOTE_MZ_EOL", 330},
    {ProcessCode::BRE_REMOTE_TZ_EOL, "BRE_REMOTE_TZ_EOL", 331},
    {ProcessCode::BRE_REMOTE_KZ_EOL, "BRE_REMOTE_KZ_EOL", 332},
    {ProcessCode::BRE_REMOTE_K_EOL, "BRE_REMOTE_K_EOL", 333},
    {ProcessCode::BRE_FIRMWARE_UPDATE, "BRE_FIRMWARE_UPDATE", 334},
    {ProcessCode::QOR_ACOUSTIC_EOL, "QOR_ACOUSTIC_EOL", 335},
    {ProcessCode::KOVANTA_FIRMWARE_UPDATE, "KOVANTA_FIRMWARE_UPDATE", 311},
    {ProcessCode::KOVANTA_PRE_CHECK_TWO, "KOVANTA_PRE_CHECK_TWO", 337},
}};

class ProcessCodes
{
public:
    ProcessCodes() = delete;

    static constexpr const ProcessCodeRow& row(ProcessCode value)
    {
        return ProcessCodeTable[static_cast<std::size_t>(value)];
    }
    static constexpr std::int32_t code(ProcessCode value) { return row(value).code; }
    static QString name(ProcessCode value);
    // The kind registered under a numeric code; none for a code no kind carries.
    static std::optional<ProcessCode> of(std::int32_t code);
};

} // namespace gantrel::core::process
