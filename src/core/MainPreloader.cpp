/*
 * Lets one copy of the tool run at a time and shows a splash window while that copy starts. init
 * first probes the loopback port; when no copy answers, it opens a Listener on its own thread and
 * builds the splash, which start then shows. A later copy's request is answered on the listener
 * thread, while the window work is posted to the UI thread through the shared Targets. Once the
 * main window is up, handleApplicationNotification closes the splash. init must come before start,
 * as start does nothing without a splash.
 */
#include "core/MainPreloader.h"
#include "utility/OutputConsole.h"

#include "core/ServiceGantrelApp.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QElapsedTimer>

#include <atomic>
#include <iostream>

namespace gantrel::core {

namespace {

// The splash image as the splash shows it: 492 x 168 at most, smoothly scaled, premultiplied
// as the window's raster pixmaps are. Reentrant: runs on any thread.
QImage splashImage()
{
    // The picture is fitted into the box with its proportions kept: one of 1000 x 200 becomes 492
    // x 98, the width setting the limit. A smaller picture is enlarged in the same way.
    return QImage(QStringLiteral(":/core/assets/images/velko_splash.png"))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(492, 168, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Serves the single-instance port on its own thread (objects live in that thread's loop).
class MainPreloader::Listener : public QObject
{
public:
    // Makes no socket yet: the object still belongs to the creating thread, and the server has to
    // be made in the thread that serves it, which listen does after the move.
    Listener(quint16 port, Timings timings, std::function<void()> bringForward)
        : m_port(port), m_timings(timings), m_bringForward(std::move(bringForward))
    {
    }

    // Runs on the listener thread.
    bool listen()
    {
        m_server = new QTcpServer(this);
        m_server->setListenBacklogSize(10);
        if (!m_server->listen(QHostAddress::LocalHost, m_port)) {
            // Kept for runSingleInstance, which reads it after the blocking call has returned, so
            // no lock is needed.
            failure = m_server->errorString();
            return false;
        }
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
        return true;
    }

    std::atomic<int> focusRequests{0};
    QString failure; // why listen() failed

private:
    void serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, timeout] {
            // A request may arrive in pieces. Until its line end is there the timer keeps running;
            // 4096 bytes without one still wait, 4097 end the connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 4096) // no line ever comes from such a peer
                    socket->abort();
                return;
            }
            timeout->stop();
            const QByteArray line = socket->readLine().trimmed();
            // Other lines get no answer, just the close below, so the asking side reads no "velko"
            // and starts on its own.
            if (line.startsWith("focus")) {
                ++focusRequests;
                socket->write("VELKO\n");
                socket->flush();
                // The delay's timer is made on the UI thread, where the focus request runs.
                QMetaObject::invokeMethod(
                    qApp, [delay = m_timings.focusDelayMs, fn = m_bringForward] { QTimer::singleShot(delay, qApp, fn); },
                    Qt::QueuedConnection);
            }
            // Closes after the pending answer has been written, unlike abort; the disconnected
            // signal then deletes the socket.
            socket->disconnectFromHost();
        });
        timeout->start(m_timings.listenerReadMs);
    }

    quint16 m_port;
    Timings m_timings;
    std::function<void()> m_bringForward;
    QTcpServer* m_server = nullptr;
};

MainPreloader::MainPreloader() = default;

MainPreloader::MainPreloader(Options options) : m_options(options) {}

// Both threads are awaited before the members go; the listener is deleted through its thread's
// finished signal. A splash already deleted by the event loop leaves m_splash null, and deleting
// null does nothing.
MainPreloader::~MainPreloader()
{
    if (m_splashImage.valid())
        m_splashImage.wait();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    delete m_splash.data();
}

const QString& MainPreloader::instanceId()
{
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    return id;
}

bool MainPreloader::probe(quint16 port, const Timings& timings)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timings.probeConnectMs))
        return false;
    socket.write(("focus requested by " + instanceId() + "\n").toLatin1());
    socket.flush();
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of 5 ms at most until a line, the deadline or a close ends the loop; with
    // 1498 of 1500 ms gone the last slice is 2 ms. The line is tested first, so an answer that
    // came together with the close still counts.
    while (!socket.canReadLine()) {
        const int left = timings.probeReplyMs - static_cast<int>(clock.elapsed());
        if (left <= 0 || socket.state() != QAbstractSocket::ConnectedState)
            break;
        socket.waitForReadyRead(qMin(left, 5));
    }
    if (socket.canReadLine())
        line = socket.readLine();
    else if (socket.bytesAvailable() > 0 && socket.state() != QAbstractSocket::ConnectedState)
        line = socket.readAll(); // the peer closed after a line without a line end
    socket.abort();
    return QString::fromLatin1(line).toLower().contains(QLatin1String("velko"));
}

bool MainPreloader::isAnotherInstanceRunning() const
{
    try {
        return probe(m_options.port, m_options.timings);
    } catch (...) {
        return false;
    }
}

bool MainPreloader::runSingleInstance()
{
    if (m_thread)
        return true;
    // The closure holds the targets, not this object: a request posted before the preloader goes
    // may run later and then finds null pointers for deleted windows.
    std::shared_ptr<Targets> targets = m_targets;
    auto bringForward = [targets] {
        // Runs on the UI thread (posted there by the listener).
        QWidget* target = targets->mainWindow ? static_cast<QWidget*>(targets->mainWindow.data())
                                              : targets->splash.data();
        if (target && !target->isActiveWindow()) {
            if (target == targets->mainWindow.data())
                target->showMaximized();
            else
                target->show();
            target->raise();
            target->activateWindow();
        }
    };
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("Single Instance Listener"));
    auto* listener = new Listener(m_options.port, m_options.timings, bringForward);
    listener->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, listener, &QObject::deleteLater);
    m_listener = listener;
    m_thread->start();
    bool listening = false;
    // Blocks until the listener thread has run listen, which keeps the reference to the local
    // valid; calling this from the listener thread itself would deadlock.
    QMetaObject::invokeMethod(
        listener, [listener, &listening] { listening = listener->listen(); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        // The copy runs on, but a later start cannot hand over to it: that start runs beside it.
        utility::OutputConsole::warning(
            QStringLiteral("The single-instance port 127.0.0.1:%1 cannot be opened (%2): a later start of Gantrel "
                           "cannot hand over to this one")
                .arg(m_options.port)
                .arg(listener->failure));
        // Ends the thread, and with it the listener, before the pointers are cleared; with
        // m_thread null a later call tries again.
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
        m_listener = nullptr;
    }
    return listening;
}

int MainPreloader::focusRequests() const
{
    auto* listener = static_cast<Listener*>(m_listener.data());
    return listener ? listener->focusRequests.load() : 0;
}

void MainPreloader::setMainWindow(QMainWindow* window)
{
    m_targets->mainWindow = window;
}

void MainPreloader::prefetchSplashImage()
{
    // get in init empties the future, so a call after init would decode again.
    if (!m_splashImage.valid())
        m_splashImage = std::async(std::launch::async, splashImage);
}

bool MainPreloader::init()
{
    // The probe must come before this copy listens, or it would reach its own port and end itself.
    if (isAnotherInstanceRunning()) {
        // No window of this copy ever shows: say why it ends.
        utility::OutputConsole::toStandardError(
            QStringLiteral("Gantrel is already running: the running copy was asked to bring its window to the front, "
                           "so this start ends"));
        return false;
    }
    runSingleInstance(); // a taken port leaves this copy without a listener
    auto* splash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->setObjectName(QStringLiteral("splashLayout"));
    splash->setWindowTitle(QStringLiteral("VELKO"));
    splash->setStyleSheet(QStringLiteral("#splashLayout { background: white; border: 1px solid #9e9e9e; }"));
    auto* layout = new QVBoxLayout(splash);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* image = new QLabel(splash);
    image->setPixmap(QPixmap::fromImage(m_splashImage.valid() ? m_splashImage.get() : splashImage()));
    layout->addWidget(image);
    auto* rights = new QLabel(QStringLiteral("\u00A9 VELKO. All rights reserved."), splash);
    rights->setObjectName(QStringLiteral("rightsLabel"));
    layout->addWidget(rights);
    m_splash = splash;
    m_targets->splash = splash;
    return true;
}

void MainPreloader::start()
{
    if (!m_splash)
        return;
    m_splash->setWindowIcon(ServiceGantrelApp::getStageIcon());
    m_splash->setStyleSheet(m_splash->styleSheet() + ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect bounds = screen->geometry();
        // The offsets centre a window of 500 x 200: on a 1920 x 1080 screen at 0,0 the corner goes
        // to 710,440.
        m_splash->move(bounds.left() + bounds.width() / 2 - 250, bounds.top() + bounds.height() / 2 - 100);
    }
    m_splash->show();
}

bool MainPreloader::handleApplicationNotification(Notification notification)
{
    if (notification != Notification::BEFORE_START)
        return true;
    if (!m_splash)
        return true;
    m_splash->hide();
    // close gives false when the close event is refused; the splash is then kept and the caller
    // told.
    if (!m_splash->close()) {
        utility::OutputConsole::error(QStringLiteral("Closing the splash window failed"));
        return false;
    }
    // Closed for good: its image, its style and its window go now, not at the program's end.
    m_splash->deleteLater();
    return true;
}

} // namespace gantrel::core
