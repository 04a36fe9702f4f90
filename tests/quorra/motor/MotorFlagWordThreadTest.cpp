// Concurrent updates of the tool's flag word on one motor (the kick-overrun hook's task and the
// flash fix setting its report bit) keep both bits.
#include "MotorFixture.h"

#include "quorra/motor/parameters/MotorParameter.h"

#include <thread>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::motor::GantrelFlag;
using gantrel::quorra::motor::KickOverrunState;
using gantrel::quorra::motor::parameters::MotorParameter;
using gantrel::quorra::parameters::Parameters;
using gantrel::quorra::parameters::Value;
using gantrel::quorra::parameters::Writer;

class MotorFlagWordThreadTest : public MotorFixture
{
};

TEST_F(MotorFlagWordThreadTest, TwoConcurrentFlagUpdatesKeepBothBits)
{
    build();
    ASSERT_TRUE(eventually([&] { return m_motor->getGantrelVar1() == 0; }));
    Writer writer;
    writer.add(MotorParameter::ENABLE_OVERRUN, Value{true});
    const Parameters enable(std::move(writer));

    std::thread hook([&] { m_motor->writeParameters(enable); }); // sets KICK_OVERRUN_SET in the background
    std::thread fix([&] { m_motor->writeGantrelFlag(GantrelFlag::FLASH_REPORTED, true); });
    hook.join();
    fix.join();
    ASSERT_TRUE(eventually([&] { return m_sim->module().value(69) == std::vector<std::int64_t>{0xC0}; }));
    ASSERT_TRUE(eventually([&] { return m_motor->getGantrelVar1() == 0xC0; }));
    EXPECT_EQ(m_motor->getKickOverrunState(), KickOverrunState::MANUALLY_SELECTED);
}

} // namespace
} // namespace gantrel::test::quorra
