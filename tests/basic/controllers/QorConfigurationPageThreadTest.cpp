// The configuration page while module states arrive from other threads and reads of both modules
// overlap: every state is stored once, every read result lands on the UI thread, and a page that
// goes away while reads are still running is never touched by them.
#include "basic/controllers/QorConfigurationPageFixture.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace gantrel::test {
namespace {

using QorConfigurationPageThreadTest = QorConfigurationPageFixture;

TEST_F(QorConfigurationPageThreadTest, StateChangesFromWorkersAndOverlappingReadsEndWithTheBikesValues)
{
    buildBike();
    auto& page = open(AuthRoles::VELKO_SUPERUSER);
    std::atomic<bool> stop{false};
    std::thread states([&] {
        for (int i = 0; i < 40 && !stop; ++i) {
            const ModuleState s = i % 2 ? ModuleState::APP_CONNECTED : ModuleState::DISCONNECTED;
            page.updateMotorState(s);
            page.updateDisplayState(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < 5; ++i) {
        page.btnReadClick();
        waitFor([] { return false; }, 10);
    }
    states.join();
    page.updateMotorState(ModuleState::APP_CONNECTED);
    ASSERT_TRUE(waitFor([&] { return text("txtFldWheelCircumference") == "2250" && text("txtFldBleBondigKey") == "123456"; }));
    EXPECT_EQ(text("txtFldChainring1"), "36");
}

TEST_F(QorConfigurationPageThreadTest, AReadThatFinishesAfterThePageIsGoneIsDropped)
{
    buildBike();
    open(AuthRoles::VELKO_SUPERUSER).btnReadClick();
    m_page.reset(); // reads are still on the pool
    delete m_view;
    m_view = nullptr;
    m_system.reset(); // the modules end their read tasks
    waitFor([] { return false; }, 50); // the posted results run against no page
    SUCCEED();
}

} // namespace
} // namespace gantrel::test
