// The configuration page while module states arrive from other threads and reads of both modules
// overlap: every state is stored once, every read result lands on the UI thread, and a page that
// goes away while reads are still running is never touched by them.
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/motor/MotorProperty.h"

#include <QLineEdit>
#include <QTest>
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
        QTest::qWait(10); // the earlier reads' results arrive meanwhile
    }
    states.join();
    page.updateMotorState(ModuleState::APP_CONNECTED);
    ASSERT_TRUE(eventually(
        [&] { return text("txtFldWheelCircumference") == "2250" && text("txtFldBleBondigKey") == "123456"; }));
    EXPECT_EQ(text("txtFldChainring1"), "36");
}

TEST_F(QorConfigurationPageThreadTest, AReadThatFinishesAfterThePageIsGoneIsDropped)
{
    buildBike();
    // Both reads are on their way while the page goes: the modules hold their answers back.
    m_simMotor->module().holdAnswers(true);
    m_simDisplay->module().holdAnswers(true);
    open(AuthRoles::VELKO_SUPERUSER).btnReadClick();
    m_page.reset();
    delete m_view;
    m_view = nullptr;

    // The page's reads are told apart from the modules' own by a parameter only the page asks
    // for; the modules publish a complete read before it is posted to the UI thread.
    std::atomic<int> motorDone{0};
    std::atomic<int> displayDone{0};
    const int owner = 0;
    m_system->getMotor()->registerSubscriber<gq::parameters::Parameters>(
        &owner, gq::motor::MotorProperty::PARAMETERS(), [&](const gq::parameters::Parameters& set) {
            if (gq::parameters::hasValue(gq::parameters::Parameters::getReadValue(set, &MP::MAX_POWER_AUVEL)))
                ++motorDone;
        });
    m_system->getDisplay()->registerSubscriber<gq::parameters::Parameters>(
        &owner, gq::display::DisplayProperty::PARAMETERS(), [&](const gq::parameters::Parameters& set) {
            if (gq::parameters::hasValue(gq::parameters::Parameters::getReadValue(set, &DP::BLE_PASS_KEY)))
                ++displayDone;
        });
    m_simMotor->module().holdAnswers(false);
    m_simDisplay->module().holdAnswers(false);

    // Waited for off the event loop, so the posted results stay queued until the page is gone
    // for good; the system's shut-down joins the read tasks, which have posted by then.
    const auto deadline = std::chrono::steady_clock::now() + kEventuallyLimit;
    while ((motorDone == 0 || displayDone == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(motorDone, 1);
    ASSERT_GE(displayDone, 1);
    m_system->getMotor()->removeAllSubscribers(&owner);
    m_system->getDisplay()->removeAllSubscribers(&owner);
    m_system.reset();

    // The posted results run against no page (a result that reached the page would crash here).
    // A read the page started on its own when the modules connected may end without a result
    // as the system shuts down; its line is no concern here.
    QCoreApplication::processEvents();
}

} // namespace
} // namespace gantrel::test
