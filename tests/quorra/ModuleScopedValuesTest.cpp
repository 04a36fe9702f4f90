// Values and subscribers belong to the module that publishes them, although the keys are
// process-wide: two motors on two bikes never see each other's frames, a motor that is shut
// down or gone calls no subscriber again, and a new motor never hands out an old one's value.
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/Published.h"
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"

#include "quorra/Challenge.h"
#include "quorra/QuorraKeys.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/MotorStatus1.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::QuorraModule;
using gantrel::quorra::motor::Motor;
using gantrel::quorra::motor::MotorProperty;
using gantrel::quorra::motor::MotorStatus1;
using CANID = gantrel::quorra::QorCANMessage::CANID;

// One simulated bike with a motor and the motor module bound to it.
struct MotorOnBike
{
    std::unique_ptr<SimulatedQuorraBike> bike = std::make_unique<SimulatedQuorraBike>();
    SimulatedMotor *sim = &bike->add<SimulatedMotor>(SimulatedMotor::Options{});
    std::shared_ptr<Motor> motor = QuorraModule::create<Motor>();

    // A status frame whose relative charge tells the bikes apart.
    bool sendStatus(int rsoc) const
    {
        return sim->sendFrame(CANID::MotorStatus1,
                              {0x0a, static_cast<std::uint8_t>(rsoc), 0x3c, 0x09, 0x4b, 0xe7, 0x9c, 0xff});
    }
};

std::vector<int> charges(const Published<MotorStatus1> &published)
{
    std::vector<int> out;
    for (const MotorStatus1 &s : published.values())
        out.push_back(s.RSoc());
    return out;
}

class ModuleScopedValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
        gantrel::quorra::Challenge::global().resetForTesting();
        ASSERT_TRUE(TestKeyStore::install());
    }
    void TearDown() override
    {
        gantrel::quorra::Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }

    static std::unique_ptr<MotorOnBike> connectedMotor()
    {
        auto m = std::make_unique<MotorOnBike>();
        m->motor->setCANIf(m->bike->toolEnd());
        EXPECT_TRUE(eventually([&] { return m->motor->isAppConnected(); }));
        EXPECT_TRUE(m->motor->waitUntilQuiet());
        return m;
    }
    void collect(Motor &motor, Published<MotorStatus1> &into)
    {
        motor.registerSubscriber<MotorStatus1>(this, MotorProperty::STATUS_1(),
                                               [&into](const MotorStatus1 &v) { into.add(v); });
    }
};

TEST_F(ModuleScopedValuesTest, FramesOfOneMotorReachOnlyItsOwnSubscribers)
{
    auto a = connectedMotor();
    auto b = connectedMotor();
    Published<MotorStatus1> ofA;
    Published<MotorStatus1> ofB;
    collect(*a->motor, ofA);
    collect(*b->motor, ofB);

    ASSERT_TRUE(a->sendStatus(11));
    ASSERT_TRUE(eventually([&] { return ofA.size() == 1; }));
    ASSERT_TRUE(b->sendStatus(22));
    // A subscriber of the other motor would have been called in the same delivery.
    ASSERT_TRUE(eventually([&] { return ofB.size() == 1; }));
    EXPECT_EQ(charges(ofA), std::vector<int>{11});
    EXPECT_EQ(charges(ofB), std::vector<int>{22});
    EXPECT_EQ(a->motor->getLastValue(MotorProperty::STATUS_1())->RSoc(), 11);
    EXPECT_EQ(b->motor->getLastValue(MotorProperty::STATUS_1())->RSoc(), 22);
    a->motor->removeAllSubscribers(this);
    b->motor->removeAllSubscribers(this);
}

TEST_F(ModuleScopedValuesTest, AMotorShutDownOrGoneCallsNoSubscriberAgain)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "shut down");
        auto gone = connectedMotor();
        auto other = connectedMotor();
        Published<MotorStatus1> ofGone;
        Published<MotorStatus1> ofOther;
        collect(*gone->motor, ofGone);
        collect(*other->motor, ofOther);

        if (destroyed) {
            gone->motor.reset();
        } else {
            gone->motor->shutDown();
            EXPECT_EQ(gone->motor->subscriberCount(MotorProperty::STATUS_1()), 0u);
            // A subscription after the shut-down is not taken, and a value is not kept.
            Published<MotorStatus1> late;
            collect(*gone->motor, late);
            EXPECT_EQ(gone->motor->subscriberCount(MotorProperty::STATUS_1()), 0u);
            gone->motor->dispatchProperty(MotorProperty::STATUS_1(), MotorStatus1());
            EXPECT_EQ(late.size(), 0u);
            EXPECT_FALSE(gone->motor->getLastValue(MotorProperty::STATUS_1()).has_value());
        }
        ASSERT_TRUE(other->sendStatus(22));
        ASSERT_TRUE(eventually([&] { return ofOther.size() == 1; }));
        EXPECT_EQ(ofGone.size(), 0u);
        other->motor->removeAllSubscribers(this);
    }
}

TEST_F(ModuleScopedValuesTest, ANewMotorNeverHandsOutTheOldOnesValue)
{
    {
        auto old = connectedMotor();
        Published<MotorStatus1> ofOld;
        collect(*old->motor, ofOld);
        ASSERT_TRUE(old->sendStatus(33));
        ASSERT_TRUE(eventually([&] { return ofOld.size() == 1; }));
        old->motor->removeAllSubscribers(this);
    }

    auto next = connectedMotor();
    Published<MotorStatus1> first;
    collect(*next->motor, first); // the next bike: nothing to replay yet
    EXPECT_EQ(first.size(), 0u);
    EXPECT_FALSE(next->motor->getLastValue(MotorProperty::STATUS_1()).has_value());

    ASSERT_TRUE(next->sendStatus(44));
    ASSERT_TRUE(eventually([&] { return first.size() == 1; }));
    // Its own last value is still handed to a later subscriber.
    Published<MotorStatus1> later;
    int owner = 0;
    next->motor->registerSubscriber<MotorStatus1>(&owner, MotorProperty::STATUS_1(),
                                                  [&later](const MotorStatus1 &v) { later.add(v); });
    EXPECT_EQ(charges(later), std::vector<int>{44});
    EXPECT_EQ(charges(first), std::vector<int>{44});
    next->motor->removeAllSubscribers(this);
    next->motor->removeAllSubscribers(&owner);
}

} // namespace
} // namespace gantrel::test::quorra
