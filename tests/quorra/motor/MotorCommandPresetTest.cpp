// A commanded run whose preset does not fit its 16-bit unsigned field is refused before anything
// reaches the bus, and the refusal is a false result, never an exception out of the call.
#include "MotorFixture.h"

#include <limits>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;

class MotorCommandPresetTest : public MotorFixture
{
};

TEST_F(MotorCommandPresetTest, APresetOutsideItsFieldIsRefusedAndNothingIsSent)
{
    build();
    for (const std::int32_t rpm : {-1, 65536, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(rpm);
        m_sim->clearRecords();
        bool result = true;
        EXPECT_NO_THROW(result = m_motor->commandMotor(true, 100, rpm, 600s, true));
        EXPECT_FALSE(result);
        EXPECT_FALSE(m_motor->isCommandRunning());
        // The preset writes are sent (and answered) inside the call, so none came out here.
        EXPECT_TRUE(m_sim->requestsFor(157).empty());
        EXPECT_TRUE(m_sim->testFrames().empty());
    }
    // The same rpm without the preset flag writes 0 and runs.
    ASSERT_TRUE(m_motor->commandMotor(true, 100, 65536, 600s, false));
    // The three preset writes reach the simulated motor on the bus's delivery threads.
    ASSERT_TRUE(eventually([&] { return m_sim->requestsFor(157).size() >= 3; }));
    EXPECT_EQ(m_sim->requestsFor(157).size(), 3u);
    ASSERT_TRUE(m_motor->commandMotor(false, 0, 0, 0s, false));
    ASSERT_TRUE(eventually([&] { return !m_motor->isCommandRunning(); }));
}

} // namespace
} // namespace gantrel::test::quorra
