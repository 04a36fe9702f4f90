/*
 * Pairs each calibration outcome with a printable name through the enum's ordinal, so the enum and
 * the name table must change together and keep the same order.
 */
#pragma once
// The outcome of one zero-offset calibration run. Declaration order is the ordinal; the
// calibration process maps every value, including the two the calibrator never returns.
#include <QString>

#include <array>
#include <string_view>

namespace gantrel::core::helpers::qor_ms_ts_calibration {

enum class CalibrationResult {
    NA,
    SENSOR_NOT_CONNECTED,
    INCOMPATIBLE_SENSOR_TYPE,
    CADENCE_NOT_OPTIMAL,
    FAILED_TS_COMMUNICATION,
    FAILED_SETTING_DTC_OFF,
    INTERRUPTED,
    FAILED_AVERAGE_HIGH,
    FAILED_P2P_HIGH,
    FAILED,
    SUCCESS,
};

// The size is fixed at 11: a twelfth name fails to compile, but a missing one compiles and leaves
// an empty last entry.
inline constexpr std::array<std::string_view, 11> CalibrationResultNames{"NA",
                                                                         "SENSOR_NOT_CONNECTED",
                                                                         "INCOMPATIBLE_SENSOR_TYPE",
                                                                         "CADENCE_NOT_OPTIMAL",
                                                                         "FAILED_TS_COMMUNICATION",
                                                                         "FAILED_SETTING_DTC_OFF",
                                                                         "INTERRUPTED",
                                                                         "FAILED_AVERAGE_HIGH",
                                                                         "FAILED_P2P_HIGH",
                                                                         "FAILED",
                                                                         "SUCCESS"};

inline QString toString(CalibrationResult result)
{
    // The ordinal is used as the index without a range check, so the value must be a declared
    // enumerator. INTERRUPTED has ordinal 6 and picks the seventh name.
    const std::string_view n = CalibrationResultNames[static_cast<std::size_t>(result)];
    // The length is passed along because a string_view does not promise a terminating zero.
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
