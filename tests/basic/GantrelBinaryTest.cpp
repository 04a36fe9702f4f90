// The shipped program started as a user starts it: the build's gantrel binary on a real X server
// (a private Xvfb, not the offscreen platform) with a fresh HOME. It reaches its main window with
// the program's title and closes its splash; a second start while it runs hands over to it and
// ends, saying why, without a window of its own. Each test runs in a network namespace of its
// own, so the program's fixed single-instance port is free there whatever else runs here; its X
// server stays among the machine's (see runInOwnNetwork).
#include "core/MainPreloader.h"
#include "support/utility/Eventually.h"
#include "support/utility/IsolatedRerun.h"
#include "support/utility/PrivateXServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace std::chrono_literals;
using gantrel::core::MainPreloader;
using gantrel::test::eventually;
using gantrel::test::IsolatedRerun;
using gantrel::test::Isolation;
using gantrel::test::PrivateXServer;

constexpr quint16 kInstancePort = 53181;
constexpr char kDisplayVariable[] = "GANTREL_TEST_X_DISPLAY";
const QString kBinary = QStringLiteral(GANTREL_TEST_BINARY_DIR "/../src/gantrel");
const QString kSplashTitle = QStringLiteral("VELKO");
const QString kAlreadyRunning = QStringLiteral(
    "Gantrel is already running: the running copy was asked to bring its window to the front, so this start ends");
// A release program on a loaded machine may take a while to show its window.
constexpr auto kStartLimit = 90s;

// The version the program's version resource states.
QString programVersion()
{
    QFile file(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/project.properties"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("version="))
            return QString::fromLatin1(line.mid(8).trimmed());
    return {};
}

struct XcbDisconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// A client of the X server that sees the top-level windows: those shown now with their titles,
// and every one mapped since it last looked.
class ShownWindows
{
public:
    explicit ShownWindows(const QString& display) : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection.get()))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(m_connection.get(), m_root, XCB_CW_EVENT_MASK,
                                                                        &mask);
        xcb_generic_error_t* error = xcb_request_check(m_connection.get(), cookie);
        m_connected = error == nullptr;
        std::free(error);
    }
    bool connected() const { return m_connected; }

    // The shown (viewable) top-level windows and their titles.
    QMap<xcb_window_t, QString> shown()
    {
        QMap<xcb_window_t, QString> windows;
        xcb_connection_t* c = m_connection.get();
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr), &std::free);
        if (!tree)
            return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                windows.insert(children[i], title(children[i]));
        }
        return windows;
    }
    QStringList shownTitles() { return shown().values(); }

    // The windows mapped since the last call, each with its title at the time it is asked for.
    QMap<xcb_window_t, QString> mapped()
    {
        QMap<xcb_window_t, QString> windows;
        // A round trip first: every map the server made before it has then been delivered.
        std::free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection.get())) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                windows.insert(window, title(window));
            }
            std::free(event);
        }
        return windows;
    }

private:
    QString title(xcb_window_t window)
    {
        xcb_connection_t* c = m_connection.get();
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
            &std::free);
        if (!reply)
            return QStringLiteral("<gone>");
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    }

    std::unique_ptr<xcb_connection_t, XcbDisconnect> m_connection;
    xcb_window_t m_root = 0;
    bool m_connected = false;
};

class GantrelBinaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(kBinary).isExecutable()) << "build the target gantrel";
        ASSERT_TRUE(m_home.isValid());
        ASSERT_FALSE(programVersion().isEmpty());
    }
    void TearDown() override
    {
        for (QProcess* program : {&m_first, &m_second}) {
            if (program->state() == QProcess::NotRunning)
                continue;
            program->terminate();
            if (!program->waitForFinished(5000)) {
                program->kill();
                program->waitForFinished(5000);
            }
        }
    }

    // The program as a user starts it from a desktop: on the display, with the X platform, and a
    // home of its own.
    void start(QProcess& program, const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(env);
        program.start(kBinary, {});
    }

    // Waits until the program shows a window besides its splash, or ends; the titles shown then
    // but the splash's.
    static QStringList waitForAWindowBesidesTheSplash(ShownWindows& windows, const QProcess& program)
    {
        QStringList titles;
        eventually(
            [&] {
                titles = windows.shownTitles();
                titles.removeAll(kSplashTitle);
                return !titles.isEmpty() || program.state() == QProcess::NotRunning;
            },
            kStartLimit);
        return titles;
    }

    // Starts the X server here, then runs the test again in a network namespace of its own, which
    // reaches the server through its socket file. Started in the namespace itself, Xvfb would
    // choose a display number another server of the machine holds (it tells taken numbers by
    // their abstract sockets, which each network namespace has its own of) and take over that
    // server's socket file.
    IsolatedRerun::Outcome runInOwnNetwork()
    {
        if (IsolatedRerun::current())
            return {IsolatedRerun::Verdict::RunHere, {}};
        const PrivateXServer x;
        if (x.display().isEmpty())
            return {IsolatedRerun::Verdict::Failed, x.error()};
        qputenv(kDisplayVariable, x.display().toLatin1());
        IsolatedRerun::Outcome outcome = IsolatedRerun::run(Isolation::OwnNetwork);
        qunsetenv(kDisplayVariable);
        return outcome;
    }
    static QString display() { return qEnvironmentVariable(kDisplayVariable); }

    static QString mainTitle() { return QStringLiteral("VELKO Gantrel v") + programVersion(); }

    static std::string outputOf(QProcess& program)
    {
        return "stdout: " + program.readAllStandardOutput().toStdString()
               + "\nstderr: " + program.readAllStandardError().toStdString();
    }

    QTemporaryDir m_home;
    QProcess m_first;
    QProcess m_second;

private:
    QString runtimeDir()
    {
        const QString dir = m_home.filePath(QStringLiteral(".runtime"));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return dir;
    }
};

TEST_F(GantrelBinaryTest, ReachesItsMainWindowWithTheProgramsTitle)
{
    GANTREL_TAKE_OVER(runInOwnNetwork());
    ShownWindows windows(display());
    ASSERT_TRUE(windows.connected()) << "no X server at \"" << display().toStdString() << "\"";

    start(m_first, display());
    ASSERT_TRUE(m_first.waitForStarted(10000)) << m_first.errorString().toStdString();
    ASSERT_EQ(waitForAWindowBesidesTheSplash(windows, m_first), QStringList{mainTitle()}) << outputOf(m_first);
    // The splash closes as the main window shows, and the main window stays the only one shown.
    EXPECT_TRUE(eventually([&] { return windows.shownTitles() == QStringList{mainTitle()}; }))
        << windows.shownTitles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(m_first.state(), QProcess::Running) << outputOf(m_first);
    const QByteArray out = m_first.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith(("Velko Gantrel " + programVersion()).toLatin1())) << out.toStdString();
}

TEST_F(GantrelBinaryTest, SecondInstanceHandsOverAndEnds)
{
    GANTREL_TAKE_OVER(runInOwnNetwork());
    ShownWindows windows(display());
    ASSERT_TRUE(windows.connected()) << "no X server at \"" << display().toStdString() << "\"";
    const MainPreloader::Timings timings{200, 500, 300, 10};
    ASSERT_FALSE(MainPreloader::probe(kInstancePort, timings)) << "something answers on the port in this namespace";

    start(m_first, display());
    ASSERT_TRUE(m_first.waitForStarted(10000)) << m_first.errorString().toStdString();
    ASSERT_EQ(waitForAWindowBesidesTheSplash(windows, m_first), QStringList{mainTitle()}) << outputOf(m_first);
    ASSERT_TRUE(MainPreloader::probe(kInstancePort, timings)) << "the first start does not answer on its port";
    const QList<xcb_window_t> firstWindows = windows.shown().keys();
    windows.mapped(); // what the first start mapped so far

    start(m_second, display());
    ASSERT_TRUE(m_second.waitForFinished(30000)) << outputOf(m_second);
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(m_second.readAllStandardError()).contains(kAlreadyRunning));
    EXPECT_TRUE(m_second.readAllStandardOutput().isEmpty());
    // No window of the second start ever showed, not even its splash.
    const QMap<xcb_window_t, QString> mapped = windows.mapped();
    for (auto it = mapped.cbegin(); it != mapped.cend(); ++it)
        EXPECT_TRUE(firstWindows.contains(it.key())) << "a window was mapped: " << it.value().toStdString();
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_TRUE(windows.shownTitles().contains(mainTitle()));
}

} // namespace
