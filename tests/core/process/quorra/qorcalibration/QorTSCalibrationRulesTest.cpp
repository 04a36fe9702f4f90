#include "core/process/quorra/qorcalibration/QorTSCalibrationRules.h"

#include <gtest/gtest.h>

using namespace gantrel::core::process::qorcalibration;
using Rules = QorTSCalibrationRules;
using R = gantrel::core::helpers::qor_ms_ts_calibration::CalibrationResult;
using E = QorTSCalibrationError::E;

TEST(QorTSCalibrationRulesTest, PedalingLimits)
{
    EXPECT_FALSE(Rules::pedalingWindowPasses(20.0, true)) << "20.0 does not pass the instruction";
    EXPECT_TRUE(Rules::steadyCadence(20.0)) << "but keeps the steady check going";
    EXPECT_TRUE(Rules::pedalingWindowPasses(20.1, true));
    EXPECT_FALSE(Rules::pedalingWindowPasses(40.0, false)) << "the motor left application mode";
    EXPECT_FALSE(Rules::steadyCadence(19.9));
}

TEST(QorTSCalibrationRulesTest, RampSteps)
{
    EXPECT_EQ(Rules::rampIncrement(700), 40);
    EXPECT_EQ(Rules::rampIncrement(2300), 10);
    EXPECT_EQ(Rules::rampIncrement(2675), 10) << "never below 10";
    EXPECT_EQ(Rules::rampIncrement(0), 54);
    EXPECT_EQ(Rules::rampIncrement(2675 - 500), 11) << "10.5 rounds up";
    const auto from700 = Rules::rampSpeeds(700);
    ASSERT_EQ(from700.size(), 50u);
    EXPECT_EQ(from700.front(), 740);
    EXPECT_EQ(from700[1], 780);
    EXPECT_EQ(from700.back(), 2700);
    const auto from2300 = Rules::rampSpeeds(2300);
    EXPECT_EQ(from2300.size(), 40u);
    EXPECT_EQ(from2300.back(), 2700);
    EXPECT_EQ(Rules::rampSpeeds(2695), std::vector<std::int32_t>{2700}) << "the last step is capped";
    EXPECT_TRUE(Rules::rampSpeeds(2800).empty());
    EXPECT_TRUE(Rules::rampSpeeds(2700).empty());
}

TEST(QorTSCalibrationRulesTest, FinalCadence)
{
    struct Case
    {
        double cadence;
        int rpm;
        bool firmwareOk;
        bool passes;
    };
    const Case cases[] = {
        {57.0, 1000, false, true},  {67.0, 1000, false, true}, {56.9, 2700, true, true},  {56.9, 2470, true, true},
        {56.9, 2930, true, true},   {56.9, 2469, true, false}, {56.9, 2931, true, false}, {56.9, 2700, false, false},
        {67.1, 2700, false, false}, {0.0, 2700, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::finalCadencePasses(c.cadence, c.rpm, c.firmwareOk), c.passes)
            << c.cadence << " rpm " << c.rpm << (c.firmwareOk ? "" : " old firmware");
}

TEST(QorTSCalibrationRulesTest, ChargeLimitsAndResultMapping)
{
    EXPECT_FALSE(Rules::stateOfChargePasses(19.0)) << "a range extender at 19 % needs charging too";
    EXPECT_TRUE(Rules::stateOfChargePasses(20.0));
    EXPECT_FALSE(Rules::motorLowVoltagePasses(10.49));
    EXPECT_TRUE(Rules::motorLowVoltagePasses(10.5));

    struct Case
    {
        R result;
        bool interrupted;
        std::optional<E> error;
    };
    const Case cases[] = {
        {R::SUCCESS, false, std::nullopt},
        {R::FAILED_P2P_HIGH, false, std::nullopt},
        {R::NA, false, E::SENSOR_NOT_DETECTED},
        {R::SENSOR_NOT_CONNECTED, false, E::SENSOR_NOT_DETECTED},
        {R::INCOMPATIBLE_SENSOR_TYPE, false, E::SENSOR_NOT_DETECTED},
        {R::CADENCE_NOT_OPTIMAL, false, E::CADENCE_LOWER_THAN_EXPECTED},
        {R::FAILED_TS_COMMUNICATION, false, E::SENSOR_COMMUNICATION_ERROR},
        {R::FAILED_SETTING_DTC_OFF, false, E::SENSOR_COMMUNICATION_ERROR},
        {R::FAILED_AVERAGE_HIGH, false, E::AVERAGE_RSN_HIGH},
        {R::FAILED, false, E::TS_AVZ_CALIBRATION_ERROR},
        {R::INTERRUPTED, true, std::nullopt},
    };
    ASSERT_EQ(std::size(cases), gantrel::core::helpers::qor_ms_ts_calibration::CalibrationResultNames.size());
    for (const auto& c : cases) {
        const auto o = Rules::outcomeOf(c.result);
        EXPECT_EQ(o.interrupted, c.interrupted) << toString(c.result).toStdString();
        EXPECT_EQ(o.error, c.error) << toString(c.result).toStdString();
    }
}
