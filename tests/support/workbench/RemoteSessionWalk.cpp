/*
 * Polls the program from a repeating timer and plays one step of a remote-support session at a
 * time. Each tick first checks for a supporter failure, a lost window and a step overrun, then
 * either returns to wait or acts on the widgets and moves on through next(). State passes between
 * ticks in the step, its tick count, the about window pointer and the supporter's progress.
 * Widgets are found by object name, so renaming one in the views stalls or fails the walk. It ends
 * either in failStep() with exit code 1 or in the last step with a normal quit.
 */
#include "support/workbench/RemoteSessionWalk.h"

#include "connectivity/remote/ParasiteCAN.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "quorra/QorSystem.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "support/workbench/WorkbenchSupporter.h"
#include "utility/OutputConsole.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

namespace gantrel::test::workbench {

namespace {

using utility::OutputConsole;

// Polling period and divisor of the step limit alike: 90 * 1000 / 200 gives 450 ticks, so a step
// keeps about 90 seconds if this changes.
constexpr int kTickMs = 200;
// Each step comes within this many ticks (a loaded machine included), else the walk fails.
constexpr int kStepTicks = 90 * 1000 / kTickMs;

const char* stepName(int step)
{
    // Indexed by the numeric value of Step, so the order must match the enumerators: Step::UserId
    // is 3 and gives "user-id".
    static const char* const names[] = {"open-about", "about",  "panel",  "user-id",   "request", "chat",
                                        "greeting",   "result", "closed", "bike-back", "done"};
    return step >= 0 && step < static_cast<int>(std::size(names)) ? names[step] : "?";
}

void say(const QString& line)
{
    OutputConsole::toStandardOutput(QStringLiteral("remote ") + line);
}

template <class T>
T* child(QWidget* window, const char* name)
{
    // A null window yields null like a missing child does, so callers test only the result.
    return window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The items of a parameter-read answer (code, then its value bytes), by the codes asked for.
QStringList answerItems(const QByteArray& answer)
{
    using Item = quorra::torquesensor::TSParametersMS::TSParCmdReq;
    QStringList items;
    qsizetype at = 0;
    while (at < answer.size()) {
        const auto code = static_cast<std::uint8_t>(answer[at]);
        const auto length = static_cast<qsizetype>(Item::of(static_cast<std::int8_t>(code)).valueLength());
        // A zero length gives no way to find the next item, and a value running past the end is
        // cut short. With two value bytes expected but one left, 0 + 1 + 2 exceeds a size of 2.
        // The remainder is then listed as one hex item and decoding stops.
        if (length == 0 || at + 1 + length > answer.size()) {
            items << QStringLiteral("undecodable %1").arg(QString::fromLatin1(answer.mid(at).toHex()));
            break;
        }
        items << QStringLiteral("%1 %2")
                     .arg(code, 2, 16, QLatin1Char('0'))
                     .arg(QString::fromLatin1(answer.mid(at + 1, length).toHex()));
        // Steps over the code byte and its value: bytes 0a 12 34, if code 0a has a two-byte value,
        // give "0a 1234" and move on by 3.
        at += 1 + length;
    }
    return items;
}

} // namespace

RemoteSessionWalk::RemoteSessionWalk(WorkbenchSupporter& supporter, QString shotDir, QString prefix,
                                     std::function<bool()> settled, std::function<QStringList()> report, QObject* parent)
    : QObject(parent)
    , m_supporter(supporter)
    , m_shotDir(std::move(shotDir))
    , m_prefix(std::move(prefix))
    , m_settled(std::move(settled))
    , m_report(std::move(report))
{
    m_timer.setInterval(kTickMs);
    // The timer only runs after start(), so no tick can come during construction.
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void RemoteSessionWalk::start()
{
    m_timer.start();
}

void RemoteSessionWalk::next(Step step)
{
    m_step = step;
    // The limit counts per step, and AboutShown also measures its layout pause from here.
    m_ticks = 0;
}

void RemoteSessionWalk::failStep(const QString& what)
{
    // Stopped first so that no further tick acts on a failed walk. exit() only asks the event loop
    // to end and control comes back, which is why callers return right after failStep().
    m_timer.stop();
    OutputConsole::toStandardError(QStringLiteral("gantrel_workbench: remote session, step %1: %2")
                                       .arg(QLatin1String(stepName(static_cast<int>(m_step))), what));
    if (m_window)
        save(m_window, QStringLiteral("failed"));
    QApplication::exit(1);
}

void RemoteSessionWalk::save(QWidget* widget, const QString& name)
{
    // Leaves before the counter moves, so only attempted shots take a number. With the prefix
    // "quorra" the first one becomes quorra-remote-1-about.png.
    if (m_shotDir.isEmpty() || !widget)
        return;
    const QString path =
        QDir(m_shotDir).filePath(QStringLiteral("%1-remote-%2-%3.png").arg(m_prefix).arg(++m_shots).arg(name));
    if (!widget->grab().save(path))
        OutputConsole::toStandardError(QStringLiteral("gantrel_workbench: the screenshot could not be saved: ") + path);
}

QWidget* RemoteSessionWalk::aboutWindow() const
{
    // The about window is a top-level window of its own, owned by the main window (whose
    // children it is found among too).
    QMainWindow* stage = core::ServiceGantrelApp::getPrimaryStage();
    // Recognised by the panel stack it contains; the main window is ruled out because the search
    // through its children would find the same stack.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != stage && w->isVisible() && child<QStackedWidget>(w, "remoteSessionStackPane"))
            return w;
    return nullptr;
}

QString RemoteSessionWalk::shownStep() const
{
    const auto* stack = child<QStackedWidget>(m_window, "remoteSessionStackPane");
    // The object name of the page on top serves as the panel's state. It is empty when the window
    // or stack is absent, which matches no step and so keeps the walk waiting.
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

int RemoteSessionWalk::chatLines() const
{
    QWidget* content = child<QWidget>(m_window, "chatContent");
    return content ? static_cast<int>(content->findChildren<QLabel*>(QStringLiteral("chatLine")).size()) : 0;
}

QString RemoteSessionWalk::relayState()
{
    const auto main = core::ServiceGantrelApp::getMainController();
    const auto system = main ? main->root<gantrel::quorra::QorSystem>() : nullptr;
    // A missing controller, system or interface, or an interface of another type, all end as null
    // here and read as "OFF".
    const auto relay = system ? std::dynamic_pointer_cast<connectivity::remote::ParasiteCAN>(system->getCANIf())
                              : nullptr;
    if (!relay)
        return QStringLiteral("OFF");
    return relay->isRelayActive() ? QStringLiteral("ACTIVE") : QStringLiteral("TRANSPARENT");
}

void RemoteSessionWalk::tick()
{
    ++m_ticks;
    const auto progress = m_supporter.progress();
    if (!progress.failure.isEmpty()) {
        failStep(QStringLiteral("the supporter: ") + progress.failure);
        return;
    }
    // The first two steps have no window yet and the last three come after the walk closed it
    // itself. In between, the QPointer turns null once the window is destroyed, which fails the
    // walk at once instead of at the time limit.
    if (m_step != Step::OpenAbout && m_step != Step::AboutShown && m_step != Step::Closed && m_step != Step::BikeBack
        && m_step != Step::Done && !m_window) {
        failStep(QStringLiteral("the about window closed"));
        return;
    }
    // Tested before the step is tried, so tick 450 is the last that can still complete it.
    if (m_ticks > kStepTicks) {
        failStep(QStringLiteral("nothing came in time (the panel shows \"%1\")").arg(shownStep()));
        return;
    }
    QMainWindow* stage = core::ServiceGantrelApp::getPrimaryStage();
    switch (m_step) {
    case Step::OpenAbout: {
        // The side menu's about entry, clicked.
        auto* entry = stage ? stage->findChild<QWidget*>(QStringLiteral("btnAbout")) : nullptr;
        if (!entry) {
            failStep(QStringLiteral("the side menu has no about entry"));
            return;
        }
        QTest::mouseClick(entry, Qt::LeftButton);
        next(Step::AboutShown);
        return;
    }
    case Step::AboutShown:
        m_window = aboutWindow();
        // next() reset the count to 0, so the earliest pass is the third tick, roughly 600 ms
        // after the click.
        if (!m_window || m_ticks < 3) // a moment to lay itself out
            return;
        save(m_window, QStringLiteral("about"));
        // The hidden trigger: three quick clicks on the logo.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(child<QLabel>(m_window, "velkoLogo"), Qt::LeftButton);
        next(Step::Panel);
        return;
    case Step::Panel: {
        const QString shown = shownStep();
        // The error page fails the walk immediately with its own text; any other unexpected page
        // is waited out below.
        if (shown == QLatin1String("connectionErrorBox")) {
            const auto* text = child<QLabel>(m_window, "l3");
            failStep(QStringLiteral("the panel says: ") + (text ? text->text() : QString()));
            return;
        }
        if (shown != QLatin1String("enterNameStepBox"))
            return;
        say(QStringLiteral("panel ") + shown);
        auto* name = child<QLineEdit>(m_window, "clientNameTextField");
        auto* go = child<QAbstractButton>(m_window, "continueButton");
        if (!name || !go) {
            failStep(QStringLiteral("the panel has no name field or CONTINUE"));
            return;
        }
        QTest::keyClicks(name, TECHNICIAN_NAME);
        save(m_window, QStringLiteral("name"));
        QTest::mouseClick(go, Qt::LeftButton);
        next(Step::UserId);
        return;
    }
    case Step::UserId: {
        const auto* id = child<QLabel>(m_window, "clientIDLbl");
        // The page may be up before its label is filled, and the id is needed for the supporter's
        // request.
        if (shownStep() != QLatin1String("showIDStepVBox") || !id || id->text().isEmpty())
            return;
        // The technician reads the id out to the supporter, who asks for a session with it.
        say(QStringLiteral("user ") + id->text());
        save(m_window, QStringLiteral("user-id"));
        m_supporter.requestSession(id->text());
        next(Step::Request);
        return;
    }
    case Step::Request: {
        if (shownStep() != QLatin1String("grantPermissionStepVBox"))
            return;
        const auto* supporter = child<QLabel>(m_window, "supportNameLbl0");
        say(QStringLiteral("request from ") + (supporter ? supporter->text() : QString()));
        save(m_window, QStringLiteral("request"));
        auto* accept = child<QAbstractButton>(m_window, "acceptRequestButton");
        if (!accept) {
            failStep(QStringLiteral("the request has no ACCEPT"));
            return;
        }
        QTest::mouseClick(accept, Qt::LeftButton);
        next(Step::Chat);
        return;
    }
    case Step::Chat:
        if (shownStep() != QLatin1String("chatBox"))
            return;
        say(QStringLiteral("panel chatBox"));
        // Tells the supporter that the chat page is up; the next step waits for the first line to
        // appear there.
        m_supporter.technicianInChat();
        next(Step::Greeting);
        return;
    case Step::Greeting: {
        if (chatLines() < 1)
            return;
        // The technician answers the supporter's greeting.
        auto* input = child<QLineEdit>(m_window, "chatInput");
        if (!input) {
            failStep(QStringLiteral("the chat has no input line"));
            return;
        }
        QTest::keyClicks(input, TECHNICIAN_LINE);
        QTest::keyClick(input, Qt::Key_Return);
        next(Step::Result);
        return;
    }
    case Step::Result: {
        // The parameter answer and the technician's line may arrive in either order, so both are
        // awaited, along with two chat lines for the greeting and the reply.
        if (progress.readAnswer.isEmpty() || progress.technicianLine.isEmpty() || chatLines() < 2)
            return;
        // Read while the session is still open, since the window is closed at the end of this
        // step.
        say(QStringLiteral("relay ") + relayState());
        say(QStringLiteral("answer ") + QString::fromLatin1(progress.readAnswer.toHex()));
        for (const QString& item : answerItems(progress.readAnswer))
            say(QStringLiteral("read ") + item);
        say(QStringLiteral("supporter got ") + progress.technicianLine);
        // What the program's own product page read of the same sensor before the session.
        if (const auto* serial = stage ? stage->findChild<QWidget*>(QStringLiteral("lblTsSN")) : nullptr)
            say(QStringLiteral("page torque-sensor serial ") + serial->property("text").toString());
        QWidget* content = child<QWidget>(m_window, "chatContent");
        // The content widget exists here: chatLines() returns 0 without it, and at least 2 was
        // required above.
        for (const QLabel* line : content->findChildren<QLabel*>(QStringLiteral("chatLine")))
            say(QStringLiteral("chat ") + line->text().trimmed());
        save(m_window, QStringLiteral("session"));
        // The whole screen too: the about window over the main window.
        if (QScreen* screen = QGuiApplication::primaryScreen(); screen && !m_shotDir.isEmpty())
            screen->grabWindow(0).save(QDir(m_shotDir).filePath(
                QStringLiteral("%1-remote-%2-session-screen.png").arg(m_prefix).arg(++m_shots)));
        // Closing the about window ends remote support.
        m_window->close();
        // From this step on a null window is expected and no longer counts as a failure.
        next(Step::Closed);
        return;
    }
    case Step::Closed:
        // Both ends must be down: the supporter's socket closed and the relay gone from the
        // program's CAN interface.
        if (!progress.socketClosed || relayState() != QLatin1String("OFF"))
            return;
        say(QStringLiteral("closed, relay ") + relayState());
        next(Step::BikeBack);
        return;
    case Step::BikeBack:
        if (!m_settled || !m_settled())
            return;
        // The report is optional and prints nothing when no function was given.
        for (const QString& line : m_report ? m_report() : QStringList())
            say(QStringLiteral("after ") + line);
        if (stage)
            save(stage, QStringLiteral("after"));
        next(Step::Done);
        // quit() returns before the event loop ends, so the timer is stopped to keep further ticks
        // from coming.
        m_timer.stop();
        QApplication::quit();
        return;
    case Step::Done:
        return;
    }
}

} // namespace gantrel::test::workbench
