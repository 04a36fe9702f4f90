/*
 * Clicks through the calibration window of the running program and photographs it, driven by a
 * timer. After start has opened the page, each tick looks at the window once and returns, so the
 * event loop can repaint and the calibration can progress in between. m_step picks the phase: 0
 * saves the page and presses START, 1 follows whichever screen is in front, 2 saves the remaining
 * screens and quits. m_ticks starts again from zero at START and serves as the time limit from
 * there.
 */
#include "support/workbench/CalibrationWalk.h"

#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/helpers/ProductFamily.h"
#include "utility/OutputConsole.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QWidget>

namespace gantrel::test::workbench {

namespace {

const char* const kPageClass = "basic::controllers::TSCalibrationController";
// The screens a good run does not bring to the front.
const char* const kOtherScreens[] = {"notConnectedContainer", "firmwareOldContainer", "finishedFailContainer",
                                     "timeoutFailContainer"};

// Goes by stacking order: Qt keeps sibling widgets in the children list from bottom to top and
// raise() moves one to the end, so the last step-container child is the one in front. Null when
// there is no window, no stack or no such child.
QWidget* frontScreen(QWidget* window)
{
    QWidget* stack = window ? window->findChild<QWidget*>(QStringLiteral("calibrationStack")) : nullptr;
    if (!stack)
        return nullptr;
    QWidget* front = nullptr;
    for (QObject* child : stack->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w->property("styleClass").toString().contains("step-container"))
            front = w;
    return front;
}

// The window must not be null. A missing or disabled button is passed over silently, and the
// caller sees only that the screen stays the same.
void press(QWidget* window, const char* name)
{
    if (auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name)); button && button->isEnabled())
        button->click();
}

} // namespace

CalibrationWalk::CalibrationWalk(QString shotDir, QObject* parent) : QObject(parent), m_shotDir(std::move(shotDir))
{
    // At 250 ms a look, the tick limits below become times: 6 are 1.5 s, 40 are 10 s and 400 are
    // 100 s.
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void CalibrationWalk::start()
{
    const auto main = core::ServiceGantrelApp::getMainController();
    if (!main)
        return;
    const auto pages = main->getPages(main->role(), core::helpers::ProductFamily::BRENNA);
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i]->controllerClass() == QLatin1String(kPageClass))
            main->loadPagesAndShow(i);
    m_timer.start();
}

QWidget* CalibrationWalk::calibrationWindow() const
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QWidget*>(QStringLiteral("calibrationStack")))
            return w;
    return nullptr;
}

void CalibrationWalk::save(QWidget* widget, const QString& name)
{
    // The counter is padded to two digits so that the files sort in the order taken, as in
    // calibration-01-page.png.
    const QString path = QDir(m_shotDir).filePath(
        QStringLiteral("calibration-%1-%2.png").arg(++m_shots, 2, 10, QLatin1Char('0')).arg(name));
    if (!widget->grab().save(path))
        utility::OutputConsole::toStandardError(QStringLiteral("gantrel_workbench: the screenshot could not be saved: ")
                                                + path);
}

void CalibrationWalk::tick()
{
    ++m_ticks;
    QMainWindow* stage = core::ServiceGantrelApp::getPrimaryStage();
    if (m_step == 0) {
        // The page has had a moment to lay itself out.
        if (m_ticks < 6 || !stage)
            return;
        save(stage, QStringLiteral("page"));
        auto* startButton = stage->findChild<QAbstractButton*>(QStringLiteral("startCalibrationBtn"));
        // Only a button that exists and is disabled ends the walk here. With no button at all the
        // walk goes on to step 1, where the 40-tick limit reports that no window opened.
        if (startButton && !startButton->isEnabled()) {
            // The page offers the calibration only to software after 2.22; the unit's default is 2.21.
            utility::OutputConsole::toStandardError(
                QStringLiteral("gantrel_workbench: START CALIBRATION is disabled: the unit's software does not support "
                               "the calibration (run with --faults new-software)"));
            m_timer.stop();
            QApplication::exit(1);
            return;
        }
        if (startButton)
            startButton->click();
        m_step = 1;
        m_ticks = 0;
        return;
    }
    QWidget* window = calibrationWindow();
    if (m_step == 1) {
        QWidget* front = frontScreen(window);
        if (!front) {
            if (m_ticks > 40) {
                utility::OutputConsole::toStandardError(
                    QStringLiteral("gantrel_workbench: the calibration window did not open"));
                QApplication::exit(1);
            }
            return;
        }
        // A new screen is recorded and saved before anything is pressed on it, because the press
        // may replace it.
        if (front->objectName() != m_lastScreen) {
            m_lastScreen = front->objectName();
            m_seen << m_lastScreen;
            save(window, m_lastScreen);
            return; // acted on at the next look, once saved
        }
        if (m_lastScreen == QLatin1String("warningContainer") && !m_agreed) {
            m_agreed = true;
            press(window, "agreeBtn");
        } else if (m_lastScreen == QLatin1String("confirmHandsOffContainer") && !m_confirmed) {
            m_confirmed = true;
            press(window, "handsOffConfirmBtn");
        } else if (m_lastScreen == QLatin1String("finishedSuccessContainer")) {
            m_step = 2;
        } else if (m_ticks > 400) {
            utility::OutputConsole::toStandardError(QStringLiteral("gantrel_workbench: the calibration stopped at ")
                                                    + m_lastScreen);
            QApplication::exit(1);
        }
        return;
    }
    // The other screens, each brought to the front as the window would.
    for (const char* name : kOtherScreens) {
        if (auto* screen = window ? window->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr) {
            screen->raise();
            screen->setEnabled(true);
            save(window, QString::fromLatin1(name));
        }
    }
    utility::OutputConsole::toStandardOutput(QStringLiteral("calibration screens: ") + m_seen.join(QStringLiteral(", ")));
    // Stopped before the closing press, so no further tick runs in the half second before the
    // program quits.
    m_timer.stop();
    if (window)
        press(window, "successCloseBtn");
    QTimer::singleShot(500, qApp, [] { QApplication::quit(); });
}

} // namespace gantrel::test::workbench
