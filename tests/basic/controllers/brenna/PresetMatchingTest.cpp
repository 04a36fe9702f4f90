// The preset table and which preset a working profile holds, quantity by quantity.
#include "basic/controllers/brenna/PresetMatching.h"

#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using basic::controllers::PresetMatching;
using core::helpers::riding_behaviour::CustomizationProfile;
using core::helpers::riding_behaviour::SupportSetting;
using MODE = SupportSetting::MODE;
using Q = PresetMatching::Quantity;

CustomizationProfile profileOf(const std::array<std::array<int, 3>, 3>& modes) // max power, support W, ramp-up
{
    CustomizationProfile::Settings settings;
    for (std::size_t m = 0; m < 3; ++m)
        settings.emplace(SupportSetting::kModes[m], SupportSetting(modes[m][0], modes[m][1], modes[m][2], 50, false));
    return CustomizationProfile(QStringLiteral("p"), std::move(settings));
}

TEST(PresetMatchingTest, PresetTable)
{
    struct Row
    {
        int preset;
        MODE mode;
        int maxPower;
        int support;
        int torque;
        int rampUp;
    };
    const Row rows[] = {
        {0, MODE::AUVEL, 70, 90, 37, 10},    {0, MODE::MERREN, 140, 180, 145, 20}, {0, MODE::BRAXO, 200, 130, 85, 30},
        {1, MODE::AUVEL, 100, 120, 73, 15},  {1, MODE::MERREN, 210, 250, 228, 35}, {1, MODE::BRAXO, 250, 150, 109, 60},
        {2, MODE::AUVEL, 120, 200, 169, 70}, {2, MODE::MERREN, 260, 380, 384, 80}, {2, MODE::BRAXO, 300, 300, 288, 80},
    };
    for (const Row& r : rows) {
        const SupportSetting& s = PresetMatching::preset(r.preset).getSupportSettings()->at(r.mode);
        EXPECT_EQ(s.getMaxPower(), r.maxPower);
        EXPECT_EQ(s.getSupportFactor(), r.support);
        EXPECT_EQ(s.getSupportFactorTorque(), r.torque);
        EXPECT_EQ(s.getRampUp(), r.rampUp);
        EXPECT_EQ(s.getReactivity(), 50);
    }
    EXPECT_EQ(PresetMatching::preset(0).getName(), QStringLiteral("Eco"));
    EXPECT_EQ(PresetMatching::preset(1).getName(), QStringLiteral("Moderate"));
    EXPECT_EQ(PresetMatching::preset(2).getName(), QStringLiteral("Performance"));
}

TEST(PresetMatchingTest, EachQuantityIsJudgedOnItsOwn)
{
    // Performance max powers, Eco support relations, ramp-ups of no preset.
    const auto mixed = profileOf({{{120, 90, 11}, {260, 180, 20}, {300, 130, 30}}});
    EXPECT_EQ(PresetMatching::matchingPreset(mixed, Q::MAX_POWER), 2);
    EXPECT_EQ(PresetMatching::matchingPreset(mixed, Q::SUPPORT_FACTOR), 0);
    EXPECT_EQ(PresetMatching::matchingPreset(mixed, Q::RAMP_UP), std::nullopt);
    EXPECT_EQ(PresetMatching::matchingPreset(CustomizationProfile::MODERATE(), Q::RAMP_UP), 1);
}

} // namespace
} // namespace gantrel::test
