// The gear-sensor module against a simulated gear sensor: every shift-state frame published
// (also repeats), unknown codes as NONE, frames without data dropped, and no parameter traffic
// at all (the role has no parameter ids).
#include "../battery/ModuleOnBike.h"

#include "support/quorra/SimulatedGearSensor.h"

#include "quorra/gearsensor/GearSensor.h"
#include "quorra/gearsensor/GearSensorParam.h"

#include <chrono>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using gantrel::quorra::gearsensor::GearSensor;
using gantrel::quorra::gearsensor::GearSensorParam;
using gantrel::quorra::gearsensor::GearSensorProperty;
using gantrel::quorra::gearsensor::GearShiftState;

using GearSensorTest = ModuleOnBike<GearSensor, SimulatedGearSensor>;

TEST_F(GearSensorTest, EveryShiftFrameIsPublished)
{
    build({});
    Published<GearShiftState> states;
    collect(GearSensorProperty::GEAR_SHIFT_STATE(), states);
    const std::size_t handedOver = states.size(); // a state the module already held, replayed
    struct Case
    {
        std::vector<std::uint8_t> data;
        GearShiftState state;
    };
    const std::vector<Case> cases{
        {{0x01}, GearShiftState::UP},
        {{0x02}, GearShiftState::DOWN},
        {{0x00}, GearShiftState::NONE},
        {{0x03}, GearShiftState::NONE},
        {{0x81}, GearShiftState::NONE},
        {{0xFF}, GearShiftState::NONE},
        {{0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, GearShiftState::DOWN},
        {{0x02}, GearShiftState::DOWN}, // a repeat is published again
    };
    for (const Case &c : cases) {
        const auto before = states.size();
        ASSERT_TRUE(m_sim->sendShift(c.data));
        ASSERT_TRUE(eventually([&] { return states.size() == before + 1; }));
        EXPECT_EQ(states.values().back(), c.state);
    }
    // A frame without data publishes nothing.
    ASSERT_TRUE(m_sim->sendShift({}));
    settle(); // the frame has been handled
    EXPECT_EQ(states.size(), handedOver + cases.size());
    EXPECT_EQ(toString(GearShiftState::DOWN), QStringLiteral("DOWN"));
}

TEST_F(GearSensorTest, TheShiftStateIsHeardWithoutSubscribers)
{
    build({});
    ASSERT_TRUE(m_sim->sendShift({0x01}));
    ASSERT_TRUE(eventually(
        [&] { return m_module->getLastValue(GearSensorProperty::GEAR_SHIFT_STATE()) == GearShiftState::UP; }));
}

TEST_F(GearSensorTest, NoParameterIsEverRequested)
{
    ASSERT_EQ(GearSensorParam::values().size(), 1u);
    EXPECT_EQ(GearSensorParam::Response.getId(), 0u);
    EXPECT_FALSE(GearSensorParam::Response.canRead());
    EXPECT_FALSE(GearSensorParam::Response.canWrite());
    EXPECT_FALSE(GearSensorParam::Response.canExecute());

    build({});
    EXPECT_FALSE(m_module->hasParameterIds());
    EXPECT_FALSE(m_module->readParameter(GearSensorParam::Response));
    EXPECT_FALSE(m_module->executeParameter(GearSensorParam::Response, {0}));
    settle(); // the module's work is done: whatever it sends is written
    for (const auto &f : m_bike->toolEnd()->writtenFrames()) {
        EXPECT_NE(f.getId(), 0);
        EXPECT_NE(f.getId(), 0x34A);
    }
    EXPECT_EQ(m_module->getSerialNumber(), std::nullopt);
}

} // namespace
} // namespace gantrel::test::quorra
