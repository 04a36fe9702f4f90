#pragma once
// The preloader: makes sure only one copy of the tool runs (a new copy asks on a loopback TCP
// port whether a copy already runs and ends if one answers; the running copy comes to the
// front), serves that port for later copies, and shows the splash window until the main window
// is shown.
//
// Wire protocol (other copies speak it): request line "focus requested by <uuid>", answer line
// "VELKO" to every line that starts with "focus"; a reply containing "velko" in any case means
// another copy runs. Silent peers time out on both sides.

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QThread>

#include <future>
#include <memory>

class QMainWindow;
class QWidget;

namespace gantrel::core {

class MainPreloader
{
public:
    struct Timings
    {
        int probeConnectMs = 1000; // connecting to a running copy
        int probeReplyMs = 1500;   // waiting for its answer line
        int listenerReadMs = 1000; // a peer that sends no line in time is dropped
        int focusDelayMs = 500;    // from answering to asking for the focus
    };
    struct Options
    {
        quint16 port = 53181;
        Timings timings = {};
    };
    enum class Notification { BEFORE_LOAD, BEFORE_INIT, BEFORE_START };

    MainPreloader();
    explicit MainPreloader(Options options);
    ~MainPreloader();
    MainPreloader(const MainPreloader&) = delete;
    MainPreloader& operator=(const MainPreloader&) = delete;

    // Starts decoding the splash image on a worker thread, so that it overlaps the rest of the
    // start-up; init then takes it from there (without this call init decodes it itself).
    void prefetchSplashImage();
    // The probe, then the listener, then the splash content. Returns false when another copy
    // answered (the caller ends the process with status 0).
    bool init();
    // Shows the splash window (UI thread).
    void start();
    // Closes the splash on BEFORE_START and lets it go (deleted from the event loop); false when
    // closing failed (the caller exits non-zero).
    bool handleApplicationNotification(Notification notification);

    bool isAnotherInstanceRunning() const;
    // Starts the thread "Single Instance Listener"; false when the port could not be taken.
    bool runSingleInstance();
    // The window brought forward on a focus request (the splash until this is set).
    void setMainWindow(QMainWindow* window);

    static const QString& instanceId();
    QWidget* splashWindow() const { return m_splash; }
    // Focus requests served so far (tests).
    int focusRequests() const;

    // One probe against a port: true when the reply line contains "velko" in any case.
    static bool probe(quint16 port, const Timings& timings);

private:
    class Listener;

    struct Targets
    {
        QPointer<QWidget> splash;
        QPointer<QMainWindow> mainWindow;
    };

    Options m_options;
    std::future<QImage> m_splashImage;
    QPointer<QWidget> m_splash;
    std::shared_ptr<Targets> m_targets = std::make_shared<Targets>();
    std::unique_ptr<QThread> m_thread;
    QPointer<QObject> m_listener;
};

} // namespace gantrel::core
