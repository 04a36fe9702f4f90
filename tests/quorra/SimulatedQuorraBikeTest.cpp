// The simulated bike: modules on their own ends reach the tool's end, and a module taken off
// the bike stops talking.
#include "support/connectivity/RecordingListener.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedQuorraModule.h"

#include "quorra/QorCANMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace gantrel;
using namespace gantrel::test;
using namespace gantrel::test::quorra;
using CANID = gantrel::quorra::QorCANMessage::CANID;

namespace {

SimulatedQuorraModule::Options quietModule(gantrel::quorra::DeviceRole role, CANID heartBeat)
{
    SimulatedQuorraModule::Options options;
    options.role = role;
    options.heartBeatId = heartBeat;
    options.heartBeatPeriod = std::chrono::milliseconds(0);
    options.challengePeriod = std::chrono::milliseconds(0);
    return options;
}

int framesWithId(RecordingListener &listener, std::uint32_t id)
{
    int n = 0;
    for (const auto &frame : listener.frames())
        n += static_cast<std::uint32_t>(frame.getId()) == id ? 1 : 0;
    return n;
}

} // namespace

TEST(SimulatedQuorraBikeTest, ModulesOnTheBikeReachTheToolAndStopWhenRemoved)
{
    SimulatedQuorraBike bike;
    RecordingListener heard;
    bike.toolEnd()->addMessageListener(&heard);

    auto &motor = bike.add<SimulatedQuorraModule>(quietModule(gantrel::quorra::DeviceRole::MOTOR, CANID::MotorHeartbeat));
    auto &battery =
        bike.add<SimulatedQuorraModule>(quietModule(gantrel::quorra::DeviceRole::BATTERY, CANID::BattHeartbeat));
    EXPECT_EQ(bike.moduleCount(), 2u);

    const auto motorId = static_cast<std::uint32_t>(gantrel::quorra::QorCANMessage::idOf(CANID::MotorHeartbeat));
    const auto batteryId = static_cast<std::uint32_t>(gantrel::quorra::QorCANMessage::idOf(CANID::BattHeartbeat));
    motor.sendHeartBeat();
    battery.sendHeartBeat();
    ASSERT_TRUE(bike.toolEnd()->waitUntilDelivered());
    EXPECT_EQ(framesWithId(heard, motorId), 1);
    EXPECT_EQ(framesWithId(heard, batteryId), 1);

    EXPECT_TRUE(bike.remove(&battery));
    EXPECT_FALSE(bike.remove(&battery));
    EXPECT_EQ(bike.moduleCount(), 1u);
    motor.sendHeartBeat();
    ASSERT_TRUE(bike.toolEnd()->waitUntilDelivered());
    EXPECT_EQ(framesWithId(heard, motorId), 2);
    EXPECT_EQ(framesWithId(heard, batteryId), 1);

    bike.clear();
    EXPECT_EQ(bike.moduleCount(), 0u);
    bike.toolEnd()->removeMessageListener(&heard);
}
