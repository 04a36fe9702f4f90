#include "core/process/quorra/qorcalibration/QorTSCalibrationError.h"

#include <gtest/gtest.h>

using namespace gantrel::core::process;
using gantrel::core::process::qorcalibration::QorTSCalibrationError;
using E = QorTSCalibrationError::E;

TEST(QorTSCalibrationErrorTest, TableRowsCarryNumbersCategoriesAndCodes)
{
    ASSERT_EQ(QorTSCalibrationError::table().size(), 17u);
    for (std::size_t i = 0; i < QorTSCalibrationError::Count; ++i) {
        const auto& row = QorTSCalibrationError::table()[i];
        EXPECT_EQ(static_cast<std::size_t>(row.value), i);
        EXPECT_EQ(row.level, ProcessError::ErrorLevel::ERROR);
        EXPECT_GE(row.category, 0);
        EXPECT_LE(row.category, 5) << "no row carries category 6";
    }
    struct Case
    {
        E row;
        const char* code;
        int category;
        const char* message;
    };
    const Case cases[] = {
        {E::EXIT_BY_USER, "272000", 1, "Exit by user"},
        {E::BATTERY_VOLTAGE_LOW, "272010", 4, "BATTERY NEEDS CHARGING"},
        {E::MANUAL_PEDALING_TIMED_OUT, "272011", 5, "User was idle"},
        {E::CADENCE_LOWER_THAN_EXPECTED, "272013", 0, "Cadence is lower than expected , Is the back wheel free to move?"},
        {E::TS_AVZ_CALIBRATION_ERROR, "272015", 0, "Average zero calibration failed"},
        {E::SENSOR_COMMUNICATION_ERROR, "272019", 3, "ERROR COMMUNICATION WITH THE SENSOR"},
    };
    for (const auto& c : cases) {
        const QorTSCalibrationError error(c.row);
        EXPECT_EQ(error.getGlobalCode(), c.code);
        EXPECT_EQ(error.getCategory(), c.category);
        EXPECT_EQ(error.getMessage(), c.message);
    }
}

TEST(QorTSCalibrationErrorTest, TextFormEndsWithSeparatorAndDashedDetails)
{
    EXPECT_EQ(QorTSCalibrationError(E::MOTOR_NOT_MOVING).toString(), "Error 272012: Motor is not moving: ");
    EXPECT_EQ(QorTSCalibrationError(E::SENSOR_COMMUNICATION_ERROR, {"b", "a"}).toString(),
              "Error 272019: ERROR COMMUNICATION WITH THE SENSOR: -a, -b, ");
}
