// Start of the real program as a user sees it: time from process start until the main window
// is mapped on a real display server (a private Xvfb), each run with a fresh HOME, and the
// resident memory 5 s after the start; then the same user's next start in that HOME (a first
// start writes the settings, with the disk flush, which later ones do not). The splash window
// is told apart by its title. Beside it, in the same run and on the same server, the floor:
// this benchmark's own binary started as a bare Qt 6 QMainWindow program ("--bare-window"),
// timed and measured the same way. Ratios:
// the program over the bare window (goal: start at most 3 times; memory at most 50 MiB).
// Both windows are maximised, so both hold the X server's shared pixel buffer of a whole screen
// (4 bytes a pixel: 8,100 KiB at 1920x1080); its size is the display's, not the program's, and
// the counters also give each figure without it.
// bench-links: Qt6::Widgets PkgConfig::XCB
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int kShowTimeoutMs = 60000;
constexpr int kMemoryAfterMs = 5000;
const QByteArray kMainTitlePrefix = QByteArrayLiteral("VELKO Gantrel");
const QByteArray kBareTitle = QByteArrayLiteral("Bare Qt window");
constexpr const char* kBareWindowArgument = "--bare-window";

QString binaryPath()
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absolutePath() + QStringLiteral("/../src/gantrel");
}

double residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The resident part of the pixel buffers shared with the X server: a segment Xvfb hands over as
// a memfd ("/memfd:xorg") or a System V segment the client attached ("/SYSV...").
double displayBufferKiB(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    double total = 0;
    bool shared = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(0).contains('-')) { // a mapping's header line
            const QByteArray name = fields.size() >= 6 ? fields.at(5) : QByteArray();
            shared = name.startsWith("/memfd:xorg") || name.startsWith("/SYSV");
        } else if (shared && fields.value(0) == "Rss:") {
            total += fields.value(1).toDouble();
        }
    }
    return total;
}

struct XcbDisconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// A private X server for the benchmark's lifetime, on the first free display from :90.
class Display
{
public:
    Display()
    {
        for (int n = 90; n < 140 && m_name.isEmpty(); ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            const QString name = QStringLiteral(":%1").arg(n);
            m_server.start(QStringLiteral("Xvfb"),
                           {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
            if (!m_server.waitForStarted(5000))
                return;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 10000 && m_server.state() == QProcess::Running) {
                Connection probe(xcb_connect(name.toLatin1().constData(), nullptr));
                if (probe && !xcb_connection_has_error(probe.get())) {
                    m_name = name;
                    break;
                }
                QThread::msleep(20);
            }
            if (m_name.isEmpty()) {
                m_server.kill();
                m_server.waitForFinished(2000);
            }
        }
    }
    ~Display()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
    const QString& name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// Watches the root window for top-level windows being mapped.
class MapWatcher
{
public:
    explicit MapWatcher(const QString& display) : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (!m_connection || xcb_connection_has_error(m_connection.get()))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection.get(), m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection.get());
        m_ok = true;
    }
    bool ok() const { return m_ok; }

    // Waits until a window whose title starts with prefix is mapped; false on time-out or when
    // the program ends first (a copy already running makes a new one end at once). The program's
    // end is asked for directly: without an event loop its state would not change.
    bool waitForMapped(const QByteArray& prefix, const QElapsedTimer& clock, QProcess& program)
    {
        const int fd = xcb_get_file_descriptor(m_connection.get());
        const auto running = [&program] {
            return program.state() != QProcess::NotRunning && !program.waitForFinished(0);
        };
        while (clock.elapsed() < kShowTimeoutMs && running()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection.get())) {
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
                const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (mapped && title(window).startsWith(prefix))
                    return true;
            }
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 5);
        }
        return false;
    }

private:
    QByteArray title(xcb_window_t window)
    {
        const xcb_get_property_cookie_t cookie = xcb_get_property(m_connection.get(), 0, window, XCB_ATOM_WM_NAME,
                                                                  XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection.get(), cookie, nullptr);
        if (!reply)
            return {};
        const QByteArray text(static_cast<const char*>(xcb_get_property_value(reply)),
                              xcb_get_property_value_length(reply));
        std::free(reply);
        return text;
    }

    Connection m_connection;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};

struct Start
{
    bool shown = false;
    double seconds = 0;
    double rssKiB = 0;
    double displayKiB = 0;
};

// Starts `path` with `arguments` on the display with `home` as HOME, waits for its window titled
// `prefix...` to be mapped, keeps its resident memory 5 s after the start when asked, and ends it.
Start launchIn(const QTemporaryDir& home, const QString& display, const QString& path, const QStringList& arguments,
               const QByteArray& prefix, bool measureMemory)
{
    Start result;
    MapWatcher watcher(display);
    if (!home.isValid() || !watcher.ok())
        return result;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    program.start(path, arguments);
    result.shown = watcher.waitForMapped(prefix, clock, program);
    result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (result.shown) {
        const qint64 left = kMemoryAfterMs - clock.elapsed();
        if (measureMemory && left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
        if (measureMemory) {
            result.rssKiB = residentKiB(program.processId());
            result.displayKiB = displayBufferKiB(program.processId());
        }
        program.terminate();
    }
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return result;
}

// A first start: a fresh HOME, as a new user's.
Start launch(const QString& display, const QString& path, const QStringList& arguments, const QByteArray& prefix)
{
    QTemporaryDir home;
    return launchIn(home, display, path, arguments, prefix, true);
}

void BM_StartToMainWindowShown(benchmark::State& state)
{
    static Display display;
    if (display.name().isEmpty()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    Start program;
    Start repeat;
    Start bare;
    for (auto _ : state) {
        bare = launch(display.name(), self, {QString::fromLatin1(kBareWindowArgument)}, kBareTitle);
        QTemporaryDir home;
        program = launchIn(home, display.name(), binaryPath(), {}, kMainTitlePrefix, true);
        // The same user's next start, which finds the settings the first one wrote.
        if (program.shown)
            repeat = launchIn(home, display.name(), binaryPath(), {}, kMainTitlePrefix, false);
        if (!bare.shown || !program.shown || !repeat.shown) {
            state.SkipWithError(bare.shown ? "the main window was not shown (a copy already running makes the program end)"
                                           : "the bare window was not shown");
            return;
        }
        state.SetIterationTime(program.seconds);
    }
    state.counters["program_ms"] = program.seconds * 1e3;
    state.counters["bare_window_ms"] = bare.seconds * 1e3;
    state.counters["ratio_start"] = program.seconds / bare.seconds;
    state.counters["repeat_program_ms"] = repeat.seconds * 1e3;
    state.counters["ratio_repeat_start"] = repeat.seconds / bare.seconds;
    state.counters["rss_5s_KiB"] = program.rssKiB;
    state.counters["bare_rss_5s_KiB"] = bare.rssKiB;
    state.counters["ratio_rss"] = bare.rssKiB > 0 ? program.rssKiB / bare.rssKiB : 0;
    state.counters["display_buffer_KiB"] = program.displayKiB;
    state.counters["bare_display_buffer_KiB"] = bare.displayKiB;
    state.counters["rss_5s_without_display_KiB"] = program.rssKiB - program.displayKiB;
    state.counters["bare_rss_5s_without_display_KiB"] = bare.rssKiB - bare.displayKiB;
}
BENCHMARK(BM_StartToMainWindowShown)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The floor: a bare Qt 6 program that shows one empty QMainWindow as the program shows its own
// (the screen's size, maximised).
int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(kBareTitle));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kBareWindowArgument) == 0)
        return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
