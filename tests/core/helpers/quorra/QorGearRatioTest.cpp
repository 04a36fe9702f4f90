#include "core/helpers/quorra/QorGearRatio.h"

#include <gtest/gtest.h>

using gantrel::core::helpers::QorGearRatio;
using gantrel::quorra::motor::GearHubType;

namespace {

struct RatioCase
{
    const char *label;
    int maxChainRing, minChainRing, maxCassette, minCassette;
    double maxHub, minHub;
    GearHubType hub;
    double expectedMax, expectedMin;
};

void PrintTo(const RatioCase &c, std::ostream *os)
{
    *os << c.label;
}

class QorGearRatioCases : public testing::TestWithParam<RatioCase>
{
};

} // namespace

TEST_P(QorGearRatioCases, ComputesCutAndClampedRatios)
{
    const RatioCase &c = GetParam();
    QorGearRatio ratio(c.maxChainRing, c.minChainRing, c.maxCassette, c.minCassette, c.maxHub, c.minHub);
    ratio.setGearHubType(c.hub);
    ASSERT_TRUE(ratio.validate());
    EXPECT_DOUBLE_EQ(ratio.getMaxGearRatio(), c.expectedMax);
    EXPECT_DOUBLE_EQ(ratio.getMinGearRatio(), c.expectedMin);
}

// Expected values worked out by hand: teeth over teeth (times the hub ratio), truncated to
// three decimals, then clamped to at most 6.0 and at least 0.48.
INSTANTIATE_TEST_SUITE_P(
    Bikes, QorGearRatioCases,
    testing::Values(RatioCase{"singleRingCassette", 34, 0, 32, 11, 0, 0, GearHubType::NONE, 3.09, 1.062},
                    RatioCase{"twoRingsTwoCogs", 50, 34, 28, 11, 0, 0, GearHubType::NONE, 4.545, 1.214},
                    RatioCase{"singleRingSingleCog", 38, 0, 19, 0, 0, 0, GearHubType::NONE, 2.0, 2.0},
                    // Only the largest ratio is capped, so the smallest can end above it.
                    RatioCase{"clampedHigh", 80, 0, 10, 0, 0, 0, GearHubType::NONE, 6.0, 8.0},
                    RatioCase{"clampedLow", 20, 0, 52, 0, 0, 0, GearHubType::NONE, 0.384, 0.48},
                    RatioCase{"envioloCity", 38, 30, 19, 11, 9.9, 9.9, GearHubType::ENVIOLO_CITY, 3.4, 1.1},
                    RatioCase{"alfine11", 40, 0, 20, 0, 0, 0, GearHubType::ALFINE_11, 4.306, 1.054},
                    RatioCase{"rohloffTruncates", 42, 0, 17, 0, 0, 0, GearHubType::ROHLOFF_SPEEDHUB, 3.624, 0.689},
                    RatioCase{"otherKeepsTypedRatios", 40, 0, 20, 0, 1.5, 0.5, GearHubType::OTHER, 3.0, 1.0}),
    [](const testing::TestParamInfo<RatioCase> &info) { return std::string(info.param.label); });

TEST(QorGearRatioTest, HubResetsSmallRingAndCogAndTakesTheHubRatios)
{
    QorGearRatio ratio(38, 30, 19, 11, 9.9, 9.9);
    ratio.setGearHubType(GearHubType::ENVIOLO_CITY);
    EXPECT_EQ(ratio.getMinChainRing(), 0);
    EXPECT_EQ(ratio.getMinCassette(), 0);
    EXPECT_EQ(ratio.getMaxChainRing(), 38);
    EXPECT_EQ(ratio.getMaxCassette(), 19);
    EXPECT_EQ(ratio.getMaxHubGearRatio(), 1.7);
    EXPECT_EQ(ratio.getMinHubGearRatio(), 0.55);
    EXPECT_EQ(ratio.getGearHubType(), GearHubType::ENVIOLO_CITY);
}

TEST(QorGearRatioTest, OtherKeepsTypedHubRatiosAndNoneClearsThemButKeepsRingsAndCogs)
{
    QorGearRatio other(40, 30, 20, 11, 1.5, 0.5);
    other.setGearHubType(GearHubType::OTHER);
    EXPECT_EQ(other.getMaxHubGearRatio(), 1.5);
    EXPECT_EQ(other.getMinHubGearRatio(), 0.5);
    EXPECT_EQ(other.getMinChainRing(), 0);
    EXPECT_EQ(other.getMinCassette(), 0);

    QorGearRatio none(40, 30, 20, 11, 1.5, 0.5);
    none.setGearHubType(GearHubType::NONE);
    EXPECT_EQ(none.getMaxHubGearRatio(), 0.0);
    EXPECT_EQ(none.getMinHubGearRatio(), 0.0);
    EXPECT_EQ(none.getMinChainRing(), 30);
    EXPECT_EQ(none.getMinCassette(), 11);
}

TEST(QorGearRatioTest, MissingChainRingOrCassetteIsRefusedAndKeepsEarlierResults)
{
    QorGearRatio ratio(34, 0, 32, 11, 0, 0);
    ratio.setGearHubType(GearHubType::NONE);
    ASSERT_TRUE(ratio.validate());

    ratio.setMaxChainRing(0);
    EXPECT_FALSE(ratio.validate());
    EXPECT_DOUBLE_EQ(ratio.getMaxGearRatio(), 3.09);
    EXPECT_DOUBLE_EQ(ratio.getMinGearRatio(), 1.062);

    ratio.setMaxChainRing(34);
    ratio.setMaxCassette(0);
    EXPECT_FALSE(ratio.validate());
    EXPECT_DOUBLE_EQ(ratio.getMaxGearRatio(), 3.09);
}

TEST(QorGearRatioTest, TextFormListsEveryFieldInDeclarationOrder)
{
    QorGearRatio ratio(34, 0, 32, 11, 0, 0);
    EXPECT_EQ(ratio.toString(), QStringLiteral("GearRatio{maxChainRing=34, minChainRing=0, maxCassette=32, "
                                               "minCassette=11, maxHubGearRatio=0.0, minHubGearRatio=0.0, "
                                               "gearHubType=null, maxGearRatio=0.0, minGearRatio=0.0}"));

    ratio.setGearHubType(GearHubType::NONE);
    ASSERT_TRUE(ratio.validate());
    EXPECT_EQ(ratio.toString(), QStringLiteral("GearRatio{maxChainRing=34, minChainRing=0, maxCassette=32, "
                                               "minCassette=11, maxHubGearRatio=0.0, minHubGearRatio=0.0, "
                                               "gearHubType=None, maxGearRatio=3.09, minGearRatio=1.062}"));

    QorGearRatio hub(42, 0, 17, 0, 0, 0);
    hub.setGearHubType(GearHubType::ROHLOFF_SPEEDHUB);
    hub.setMaxHubGearRatio(1.0e7);
    hub.setMinHubGearRatio(0.0005);
    EXPECT_EQ(hub.toString(), QStringLiteral("GearRatio{maxChainRing=42, minChainRing=0, maxCassette=17, "
                                             "minCassette=0, maxHubGearRatio=1.0E7, minHubGearRatio=5.0E-4, "
                                             "gearHubType=Rohloff SPEEDHUB 500/14, maxGearRatio=0.0, "
                                             "minGearRatio=0.0}"));
}
