// The customizer's chart geometry as plain functions: motor power, curve end points, the drag
// preview and the release lookups.
#include "basic/controllers/brenna/MotorPowerCurve.h"
#include "basic/controllers/brenna/RampUpCurves.h"
#include "basic/controllers/brenna/RampUpTable.h"

#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using basic::controllers::MotorPowerCurve;
using basic::controllers::RampUpCurves;
using basic::controllers::RampUpTable;

TEST(RampUpCurvesTest, MotorPowerFromTorque)
{
    const std::pair<double, double> cases[] = {{0, 0},          {20, 5.3097},       {500, 127.277},
                                               {1000, 229.185}, {376.663, 100.319}, {832.712, 199.700},
                                               {1401.8, 300.0}, {5000, 300.0}};
    for (const auto& [torque, power] : cases)
        EXPECT_NEAR(MotorPowerCurve::calculateMotorPowerFromTorque(torque), power, 5e-4) << torque;
    EXPECT_LT(MotorPowerCurve::calculateMotorPowerFromTorque(1401.7), 300.0);
    EXPECT_NEAR(MotorPowerCurve::calculateMotorPowerFromTorque(376.662), 99.999, 5e-4);
}

class RampUpCurvesTableTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_table.prepareRampUpMap(); }
    static RampUpCurves::Curve curve(int power, int rampUp)
    {
        return RampUpCurves::rampUpCurve(power, s_table.rampUpTorqueMap().at(rampUp));
    }
    static RampUpTable s_table;
};
RampUpTable RampUpCurvesTableTest::s_table;

TEST_F(RampUpCurvesTableTest, CurveEndPoints)
{
    struct Case
    {
        int power;
        int rampUp;
        int step;
    };
    for (const Case& c : {Case{300, 0, 144}, Case{300, 100, 26}, Case{250, 50, 53}, Case{60, 0, 83}, Case{150, 75, 23}}) {
        const auto k = curve(c.power, c.rampUp);
        EXPECT_EQ(k.endStep, c.step) << c.power << "/" << c.rampUp;
        EXPECT_DOUBLE_EQ(k.end().x(), c.step * 20 / 1000.0);
        EXPECT_EQ(k.end().y(), c.power);
        EXPECT_EQ(k.points.front(), QPointF(0.0, 5.31));
        EXPECT_EQ(static_cast<int>(k.points.size()), c.step + 1);
    }
}

TEST_F(RampUpCurvesTableTest, AHalfCountsAsTheNextWatt)
{
    EXPECT_EQ(RampUpCurves::sliderWhole(249.5), 250);
    EXPECT_EQ(RampUpCurves::sliderWhole(249.49), 249);
}

TEST_F(RampUpCurvesTableTest, ReleasesLookUpTheNearestEntry)
{
    struct Case
    {
        QPointF end;
        int power;
        int rampUp;
    };
    for (const Case& c : {Case{{1.0, 250}, 251, 51}, Case{{1.06, 250}, 251, 49}, Case{{2.88, 300}, 300, 0}}) {
        const auto found = s_table.getClosestRampUp(RampUpCurves::releaseTarget(c.end));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->y, c.power);
        EXPECT_EQ(s_table.rampUpAt(*found), c.rampUp);
    }
    // The curve drawn from the released values ends where the handle was let go.
    EXPECT_DOUBLE_EQ(curve(251, 51).end().x(), 1.0);
}

TEST(RampUpCurvesTest, DragPreviewStaysInItsWindow)
{
    const auto low = RampUpCurves::dragPreview(3.4, 20);
    EXPECT_EQ(low.end, QPointF(2.88, 60));
    EXPECT_EQ(low.inner.size(), 143U);
    const auto high = RampUpCurves::dragPreview(1.0, 400);
    EXPECT_EQ(high.end, QPointF(1.0, 300));
    ASSERT_EQ(high.inner.size(), 49U);
    EXPECT_NEAR(high.inner.back().y(), (300 - 5.31) * 0.98 * 0.98 + 5.31, 1e-9);
    EXPECT_TRUE(RampUpCurves::dragPreview(0.0, 200).inner.empty());
    EXPECT_TRUE(RampUpCurves::dragPreview(-1.0, 200).inner.empty());
}

TEST(RampUpCurvesTest, SupportCornerRoundsHalfUp)
{
    EXPECT_EQ(RampUpCurves::supportCorner(149.5, 250.49), std::make_pair(150.0, 250.0));
}

} // namespace
} // namespace gantrel::test
