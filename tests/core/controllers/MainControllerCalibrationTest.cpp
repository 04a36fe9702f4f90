// The main window's calibration windows, opened over the live window: title, modality, the
// title bar's close going through the controller, a view that cannot be built.
#include "TestMainControllers.h"

#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/quorra/QorTorqueCalibrationController.h"
#include "core/controllers/brenna/TorqueCalibrationController.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using namespace std::chrono_literals;
using auth::AuthRoles;
using test::WindowMainController;

// ---- Calibration windows over the live window --------------------------------------------

class CalibrationWindowTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A static default shared by the dialogs, so it is changed before the window is built and
        // put back in TearDown.
        helpers::ui::MaterialDialog::setDefaultTimings({0});
        ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
        m_main = std::make_shared<WindowMainController>();
        m_main->setSlideDuration(1);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        m_stage->show();
        utility::OutputConsole::resetForTesting();
        // Installed once the window is up, so what startup printed does not reach m_console.
        utility::OutputConsole::init(m_console);
    }
    void TearDown() override
    {
        utility::OutputConsole::resetForTesting();
        // A window still open has the stage as its parent and would die with it; deleting it here
        // makes it go before the page table is released. The list is a separate copy, so the
        // deletion does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_stage && w->parentWidget() == m_stage)
                delete w;
        m_main->releasePageTable();
        // Deleted while m_main still holds the controller, so anything the window's destruction
        // calls back finds it alive.
        delete m_stage;
        m_main.reset();
        helpers::ui::MaterialDialog::setDefaultTimings({});
        ShellFixture::TearDown();
    }
    // The open calls return nothing, so the window is recognised by its traits: visible, top level
    // and a child of the stage. One that is hidden but not yet deleted counts as not open.
    QWidget* openWindow() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_stage && w->isVisible() && w->parentWidget() == m_stage)
                return w;
        return nullptr;
    }

    std::shared_ptr<WindowMainController> m_main;
    QMainWindow* m_stage = nullptr;
    std::shared_ptr<gantrel::test::quorra::CapturingConsole> m_console =
        std::make_shared<gantrel::test::quorra::CapturingConsole>();
};

TEST_F(CalibrationWindowTest, BothWindowsOpenOverTheMainWindowAndCloseThroughTheirController)
{
    struct Case
    {
        std::function<void()> open;
        const char* title;
    };
    const Case cases[] = {
        {[&] { m_main->quorra().openQorCalibrationProcess(); }, "QUORRA Torque Sensor Calibration"},
        {[&] { m_main->brenna().openCalibrationProcess(); }, "Torque Sensor Calibration"},
    };
    // The first window must be gone before the second opens, because openWindow returns the first
    // match and could not tell the two apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.open();
        // QPointer turns null when the widget is destroyed, so the checks below can see the
        // deletion without touching a freed object.
        QPointer<QWidget> window = openWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        EXPECT_EQ(window->minimumSize(), window->maximumSize()); // not resizable
        EXPECT_FALSE(m_main->canShowGlobalAlert());              // a second window is open
        // The title bar's close is refused by the window and handed to the controller, which
        // hides the window; the window then goes.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_TRUE(gantrel::test::eventually([&] { return window.isNull(); }));
    }
}

TEST_F(CalibrationWindowTest, BothWindowsOpenCentredOverTheMainWindow)
{
    // Placed away from the origin so that a window left at (0, 0) cannot pass as centred. With
    // this geometry the stage's centre is (999, 649).
    m_stage->setGeometry(300, 200, 1400, 900);
    const std::function<void()> opens[] = {[&] { m_main->quorra().openQorCalibrationProcess(); },
                                           [&] { m_main->brenna().openCalibrationProcess(); }};
    for (const auto& open : opens) {
        open();
        QPointer<QWidget> window = openWindow();
        ASSERT_NE(window, nullptr);
        const QPoint offset = window->geometry().center() - m_stage->geometry().center();
        // manhattanLength is |x| + |y|: an offset of (2, 2) passes and (3, 2) fails. The slack
        // takes up the rounding of halved sizes.
        EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
        EXPECT_NE(window->pos(), QPoint(0, 0));
        // Deleted directly, since only the position matters here and the next round must not find
        // this window.
        delete window.data();
    }
}

TEST_F(CalibrationWindowTest, ViewThatCannotBeBuiltOpensNoWindow)
{
    // Registered after startup, so the main window is built as usual and only this view fails.
    ServiceGantrelApp::getLoader()->registerView(TorqueCalibrationController::VIEW, [] { return nullptr; });
    m_main->brenna().openCalibrationProcess();
    EXPECT_EQ(openWindow(), nullptr);
    // The open call gives the test no result, so this line is what shows that the failure was met
    // and not that the call did nothing.
    EXPECT_TRUE(m_console->lines().contains(
        "E Debug>> Error opening Torque Calibration Process: View could not be built: core/assets/views/TorqueCalibrationView"))
        << m_console->lines().join('\n').toStdString();
}

} // namespace
} // namespace gantrel::core::controllers
