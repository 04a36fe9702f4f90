#include "core/process/quorra/motorflashfix/FlashFixWriteSet.h"

#include "quorra/motor/parameters/MotorParameter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gantrel::core::process::motorflashfix;
using gantrel::quorra::motor::parameters::MotorParameter;
using gantrel::quorra::parameters::Parameters;
using gantrel::quorra::parameters::WritableParameter;

TEST(FlashFixWriteSetTest, BackupOfOldFirmwareKeepsToLowIds)
{
    const auto all = FlashFixWriteSet::backupSelection(FlashFixWriteSet::backupLimit(false));
    const auto old = FlashFixWriteSet::backupSelection(FlashFixWriteSet::backupLimit(true));
    ASSERT_FALSE(old.empty());
    EXPECT_LT(old.size(), all.size());
    for (const auto* p : old) {
        EXPECT_LE(p->getParams().front()->getId(), 144u) << p->name();
        EXPECT_NE(std::find(all.begin(), all.end(), p), all.end());
    }
    EXPECT_NE(std::find(all.begin(), all.end(), &MotorParameter::WHEEL_CIRCUMFERENCE), all.end());
    EXPECT_TRUE(FlashFixWriteSet::backupSet(144).has_value());
}

TEST(FlashFixWriteSetTest, LegalizationWritesSpeedsThenWheels)
{
    const Parameters set = FlashFixWriteSet::legalizationSet(std::nullopt, {32.0, 28.0}, {2496, 2496});
    ASSERT_NE(set.getWriter(), nullptr);
    const std::vector<const WritableParameter*> expected{
        &MotorParameter::BIKE_MAX_SPEED_OEM, &MotorParameter::BIKE_MAX_SPEED, &MotorParameter::WHEEL_CIRCUMFERENCE,
        &MotorParameter::WHEEL_CIRCUMFERENCE_OEM};
    EXPECT_EQ(set.getWriter()->getParameters(), expected);
    EXPECT_EQ(std::get<double>(Parameters::getWriteValue(set, &MotorParameter::BIKE_MAX_SPEED_OEM)), 32.0);
    EXPECT_EQ(std::get<double>(Parameters::getWriteValue(set, &MotorParameter::BIKE_MAX_SPEED)), 28.0);

    const Parameters noOem = FlashFixWriteSet::legalizationSet(std::nullopt, {0.0, 0.0}, {2200, std::nullopt});
    EXPECT_EQ(noOem.getWriter()->size(), 3u) << "an unknown OEM circumference is not written";
}
