#include "core/helpers/riding_behaviour/quorra/QorSupportSetting.h"
#include "core/helpers/riding_behaviour/brenna/SupportSetting.h"

#include <gtest/gtest.h>

using gantrel::core::helpers::riding_behaviour::QorSupportSetting;
using gantrel::core::helpers::riding_behaviour::SupportSetting;

TEST(SupportSettingTest, ConvertsPowerAndTorqueInSinglePrecision)
{
    const std::pair<int, int> powerToTorque[] = {{60, 2}, {90, 37}, {250, 228}, {300, 288}, {420, 431}};
    for (const auto& [power, torque] : powerToTorque)
        EXPECT_EQ(SupportSetting::powerToTorque(power), torque) << power << " W";
    const std::pair<int, int> torqueToPower[] = {{-70, 0}, {0, 59}, {37, 90}, {38, 90}, {431, 420}};
    for (const auto& [torque, power] : torqueToPower)
        EXPECT_EQ(SupportSetting::torqueToPower(torque), power) << "torque " << torque;
    for (int power = 90; power <= 420; ++power)
        ASSERT_EQ(SupportSetting::torqueToPower(SupportSetting::powerToTorque(power)), power);
}

TEST(SupportSettingTest, ConstructorBoundsValuesAndReplacesReactivityOutsideItsRange)
{
    const SupportSetting high(400, 500, -5, 150, false);
    EXPECT_EQ(high.getMaxPower(), 300);
    EXPECT_EQ(high.getSupportFactor(), 420);
    EXPECT_EQ(high.getSupportFactorTorque(), 431);
    EXPECT_EQ(high.getRampUp(), 0);
    EXPECT_EQ(high.getReactivity(), 50);

    const SupportSetting fromTorque(250, 38, 40, 60, true);
    EXPECT_EQ(fromTorque.getSupportFactor(), 90);
    EXPECT_EQ(fromTorque.getSupportFactorTorque(), 37);
    EXPECT_EQ(fromTorque.getReactivity(), 60);

    const std::pair<int, int> reactivity[] = {{0, 0}, {100, 100}, {-1, 50}, {101, 50}};
    for (const auto& [given, stored] : reactivity)
        EXPECT_EQ(SupportSetting(100, 100, 10, given, false).getReactivity(), stored) << given;
}

TEST(SupportSettingTest, SettersStoreUnchangedAndACopyThroughTheConstructorBoundsAgain)
{
    SupportSetting s(100, 100, 10, 50, false);
    s.setMaxPower(350);
    s.setSupportFactor(250);
    EXPECT_EQ(s.getMaxPower(), 350);
    EXPECT_EQ(s.getSupportFactorTorque(), 228);
    const SupportSetting copy(s.getMaxPower(), s.getSupportFactor(), s.getRampUp(), s.getReactivity(), false);
    EXPECT_EQ(copy.getMaxPower(), 300);
}

TEST(SupportSettingTest, EqualityAndHashIgnoreReactivity)
{
    const SupportSetting a(250, 200, 50, 20, false);
    const SupportSetting b(250, 200, 50, 80, false);
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.hashCode(), 271791);
    EXPECT_EQ(b.hashCode(), 271791);
    SupportSetting zero(100, 100, 10, 50, false);
    zero.setMaxPower(0);
    zero.setRampUp(0);
    zero.setSupportFactor(0);
    EXPECT_EQ(zero.hashCode(), 29791);
    EXPECT_FALSE(a.equals(SupportSetting(250, 200, 51, 20, false)));
}

TEST(QorSupportSettingTest, ConstructorClampsToTheCurrentGenerationRanges)
{
    const QorSupportSetting high(400, 80, 101);
    EXPECT_EQ(high.getMaxPower(), 350);
    EXPECT_EQ(high.getSupportFactor(), 90);
    EXPECT_EQ(high.getRampUp(), 100);
    const QorSupportSetting low(30, 500, -1);
    EXPECT_EQ(low.getMaxPower(), 60);
    EXPECT_EQ(low.getSupportFactor(), 420);
    EXPECT_EQ(low.getRampUp(), 0);
    EXPECT_EQ(QorSupportSetting(250, 200, 50).hashCode(), 271791);
}

TEST(SupportSettingTest, LevelsMapToModes)
{
    EXPECT_EQ(SupportSetting::modeOfLevel(1), SupportSetting::MODE::AUVEL);
    EXPECT_EQ(SupportSetting::modeOfLevel(3), SupportSetting::MODE::BRAXO);
    EXPECT_FALSE(SupportSetting::modeOfLevel(0));
    EXPECT_FALSE(QorSupportSetting::modeOfLevel(4));
    EXPECT_EQ(SupportSetting::level(SupportSetting::MODE::MERREN), 2);
}
