/*
 * Holds the application's process-wide state in one Hub and drives the tool from start-up to
 * shutdown. setup fixes the edition, role and families; start then prepares settings and assets,
 * asks the preloader whether to go on, builds the main window, runs the event loop and takes its
 * parts down in a set order. The accessors hand out the Hub's state under a recursive mutex, and a
 * few numbers are atomics read without it. Version checks run on a pool thread and reach their
 * listeners through notify, which moves delivery to the UI thread. setup has to come before start,
 * since the role, the debug flag and the family list are taken from it.
 */
#include "core/ServiceGantrelApp.h"

#include "core/Families.h"
#include "core/GantrelAssets.h"

#include "core/MainPreloader.h"
#include "core/ViewLoader.h"
#include "core/console/ConsolePanel.h"
#include "core/console/FXOutputConsole.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/MainController.h"
#include "core/controllers/SettingsController.h"
#include "core/controllers/ShellServices.h"
#include "core/Page.h"
#include "core/helpers/Action.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/ProcessLogUploader.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/http/HttpsOps.h"
#include "core/helpers/http/WebApi.h"
#include "core/helpers/popups/PopUpHost.h"
#include "core/process/ProcessBase.h"
#include "core/remote/RemoteCustomerAuthenticator.h"
#include "core/settings/Settings.h"
#include "utility/NativeUtils.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QJsonObject>
#include <QLocale>
#include <QMainWindow>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initCoreResources()
{
    Q_INIT_RESOURCE(core_assets);
}

namespace gantrel::core {

using helpers::ProductFamily;

namespace {

// How long the program's end waits for process runs still going to end once stopped.
constexpr std::chrono::milliseconds kRunEndBound{10000};

// The main window: closing it ends the application.
class MainStage : public QMainWindow
{
public:
    using QMainWindow::QMainWindow;
};

// Close-request handler of the main window.
class CloseFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            utility::OutputConsole::toStandardOutput(QStringLiteral("App shutdown triggered"));
            // Sets the loop's exit status and lets start go on after exec; the event itself is
            // passed on, so the window closes as usual.
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

// The state shared by the static methods. The mutex is recursive because methods that hold it call
// others that lock it, as getCoreBundle does with initUserPreference. Listeners are called without
// it, so that a listener waiting on another thread cannot block the hub.
struct Hub
{
    std::recursive_mutex mutex;
    std::optional<GantrelVariant> edition;
    std::atomic<auth::AuthRoles> role{auth::AuthRoles::BASIC};
    std::optional<auth::User> user;
    // In installed order; the first one stands in when no usable family is stored.
    QList<ProductFamily> families;
    std::shared_ptr<controllers::MainController> mainController;
    QPointer<QMainWindow> primaryStage;
    std::unique_ptr<ViewLoader> loader;
    QPointer<QWidget> mainViewRoot;
    // What loadMainController was asked for, kept until windowStart or reload shows the pages.
    std::optional<ProductFamily> pendingFamily;
    int pendingIndex = 0;
    bool hasScene = false;
    std::shared_ptr<settings::Settings> settings;
    QString systemLanguage;
    QString systemCountry;
    std::shared_ptr<console::FXOutputConsole> console;

    // Version, language, family.
    QString versionResource = QStringLiteral(":/core/assets/project.properties");
    std::atomic<qint64> rawVersion{0};
    QString versionText;
    std::atomic<bool> debug{false};
    std::optional<QString> locale;
    helpers::BundlePtr coreBundle;
    // Empty while the edition has no families, so that lastSeenProductFamily asks again.
    std::optional<ProductFamily> lastSeen;
    // Qt's own texts (standard buttons, file dialogs) in the language in force; UI thread only.
    QPointer<QTranslator> qtTranslator;
    QString qtTranslatorLanguage;

    // Notices.
    std::map<NotificationType, std::vector<std::weak_ptr<Notifiable>>> listeners;
    // 0 before a check has given a result, -1 after a failed one or without a web service,
    // otherwise the published version's number.
    std::atomic<qint64> latestRaw{0};
    QString latestText;
    std::optional<QUrl> latestPath;
    ServiceGantrelApp::HttpGet httpGet;
    // The outer optional tells whether a base was set by setWebServiceBase; the inner one may be
    // empty and then means that there is no web service. With the outer one empty the address is
    // looked up in Secrets.
    std::optional<std::optional<QUrl>> webServiceBase;
};

// Built on the first call, so code running during static initialisation can use it too.
Hub& hub()
{
    static Hub h;
    return h;
}

void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        return; // root level INFO
    utility::OutputConsole::toStandardError(message + QLatin1Char(' '));
}

// Where the helpers below the hub read texts, the role and the pop-ups' host.
void installHubSources()
{
    // Functions are passed instead of values, so the main controller and the core bundle in force
    // at the time of the call are used.
    helpers::Utilities::setBundleSources(
        [] {
            auto main = ServiceGantrelApp::getMainController();
            return main ? main->getBundle() : helpers::BundlePtr();
        },
        [] { return ServiceGantrelApp::getCoreBundle(); });
    // The pop-ups follow the user's animation switch and open over the main window's root
    // stack; the value texts follow the role.
    helpers::popups::PopUpHost::setAnimationSource([] {
        const auto settings = ServiceGantrelApp::getSettings();
        // Before loadSettings has run there are no settings, and animations count as on.
        return settings ? settings->isAnimation() : true;
    });
    helpers::popups::PopUpHost::setRootStackSource([]() -> QWidget* {
        const auto main = ServiceGantrelApp::getMainController();
        return main ? main->getRootStack() : nullptr;
    });
    helpers::Utilities::setRoleSource([] { return ServiceGantrelApp::getRole(); });
}

// Class initialisation: platform logging (records as bare message, a blank and a line end).
void classInit()
{
    static std::once_flag once;
    // Several entry points call this, each needing the embedded resources and the helpers'
    // sources; the flag makes the second and later calls do nothing, also when threads meet here.
    std::call_once(once, [] {
        initCoreResources();
        qInstallMessageHandler(&messageHandler);
        installHubSources();
    });
}

QString readVersionValue()
{
    QFile file(hub().versionResource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("version resource not readable: " + hub().versionResource.toStdString());
    const auto bundle = helpers::MessageBundle::parse(file.readAll());
    const auto value = bundle->get(QStringLiteral("version"));
    if (!value)
        throw std::runtime_error("version resource has no version");
    return value->trimmed();
}

// Loads the version when it is missing; returns false (after reporting) when it cannot.
bool loadVersion(const char* errorText)
{
    std::lock_guard lock(hub().mutex);
    // An empty text marks a version not read yet. A failure leaves it empty, so each later call
    // tries the read again and reports again.
    if (!hub().versionText.isEmpty())
        return true;
    try {
        const QString value = readVersionValue();
        const auto raw = static_cast<qint64>(utility::NativeUtils::constructGantrelVersion(value));
        hub().rawVersion.store(raw);
        // With a number below 1 the text is kept as written, without the round trip through the
        // number.
        hub().versionText = raw >= 1 ? utility::NativeUtils::parseGantrelVersion(static_cast<std::uint64_t>(raw)) : value;
        return true;
    } catch (const std::exception& e) {
        ServiceGantrelApp::logException(QString::fromLatin1(errorText), &e);
        return false;
    }
}

// Takes strong pointers under the lock and calls the listeners after it is released: they stay
// alive during the call, and a listener may register others or wait for a thread that asks the
// hub. One listener's exception does not keep the notice from the rest.
void deliver(NotificationType type, bool value)
{
    std::vector<std::shared_ptr<Notifiable>> live;
    {
        std::lock_guard lock(hub().mutex);
        auto it = hub().listeners.find(type);
        if (it == hub().listeners.end())
            return;
        auto& list = it->second;
        std::erase_if(list, [](const std::weak_ptr<Notifiable>& w) { return w.expired(); });
        for (const auto& w : list)
            if (auto l = w.lock())
                live.push_back(std::move(l));
    }
    for (const auto& l : live) {
        try {
            l->notify(type, value);
        } catch (const std::exception& e) {
            ServiceGantrelApp::logException(QStringLiteral("Error delivering notice"), &e);
        }
    }
}

bool onUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool newerToolAvailable()
{
    const qint64 own = ServiceGantrelApp::getGantrelRawVersion();
    // An own version below 1 never counts as outdated. With own 5, a latest of 6 gives true; 5, 0
    // and -1 give false.
    return own >= 1 && hub().latestRaw.load() > own;
}

// Builds a modal window around a loaded view; failures are reported with `errorText`.
template <class MakeController, class AfterShow>
void openWindow(const QString& viewName, const QString& title, const helpers::BundlePtr& bundle,
                Qt::WindowModality modality, bool resizable, const QString& errorText, MakeController make,
                AfterShow afterShow)
{
    // Declared outside the try so that the handler can delete a window that failed before it was
    // shown. When afterShow throws, the window is already visible and stays open.
    QDialog* window = nullptr;
    try {
        QMainWindow* owner = ServiceGantrelApp::getPrimaryStage();
        window = new QDialog(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(ServiceGantrelApp::getStageIcon());
        window->setWindowModality(modality);
        // A null title, as openPopUp passes, leaves the window without one of its own; an empty
        // text that is not null would be set.
        if (!title.isNull())
            window->setWindowTitle(title);
        std::shared_ptr<controllers::BaseController> controller = make();
        QWidget* root = ServiceGantrelApp::getLoader()->load(ViewLoader::VIEW_PREFIX + viewName, controller.get(),
                                                             bundle);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        window->setStyleSheet(owner ? owner->styleSheet() : ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        // The window keeps its controller alive.
        QObject::connect(window, &QObject::destroyed, [controller]() mutable { controller.reset(); });
        // The hint is raised to 320 x 200 in each direction on its own: 280 x 150 gives 320 x 200,
        // and 600 x 150 gives 600 x 200.
        if (!resizable)
            window->setFixedSize(window->sizeHint().expandedTo(QSize(320, 200)));
        window->show();
        // Runs after show, so a layout done here works on a visible window.
        afterShow(*controller);
    } catch (const std::exception& e) {
        if (window && !window->isVisible())
            delete window;
        ServiceGantrelApp::logException(errorText, &e);
    }
}

} // namespace

// ---- Start-up ----------------------------------------------------------------------------

void ServiceGantrelApp::setup(GantrelVariant edition, auth::AuthRoles role)
{
    classInit();
    {
        std::lock_guard lock(hub().mutex);
        // The first edition set stays; a later call changes neither the role nor the families.
        if (hub().edition)
            return;
        hub().edition = edition;
    }
    setRole(role);
    // Called for its effects: it reads the version and sets the debug flag that init looks at.
    getGantrelVersion();
    std::lock_guard lock(hub().mutex);
    // The edition offers the installed families that ask to be offered, in their installed order.
    hub().families.clear();
    for (const auto& family : Families::all())
        if (family && family->offeredInChooser())
            hub().families.append(family->id());
    // The remembered family was checked against the old list, so it has to be asked for again.
    hub().lastSeen.reset();
}

void ServiceGantrelApp::prepare(std::shared_ptr<controllers::MainController> mainController)
{
    classInit();
    {
        std::lock_guard lock(hub().mutex);
        hub().mainController = std::move(mainController);
    }
    loadAssets();
    loadSettings();
    const QLocale locale = QLocale::system();
    std::lock_guard lock(hub().mutex);
    // These are English names such as "German" and "Germany", not codes such as "de".
    hub().systemLanguage = QLocale::languageToString(locale.language());
    hub().systemCountry = QLocale::territoryToString(locale.territory());
}

int ServiceGantrelApp::start(std::shared_ptr<controllers::MainController> mainController, const StartOptions& options)
{
    // Lives until start returns, so the listener answers later copies for as long as the event
    // loop runs.
    MainPreloader preloader(MainPreloader::Options{options.instancePort});
    preloader.prefetchSplashImage(); // decoded while the assets and settings load
    prepare(std::move(mainController));
    if (!preloader.init())
        return 0; // another copy runs and has been asked to take the focus
    preloader.start();
    init();
    auto* stage = new MainStage;
    // The window must outlive its closing: the controller is shut down while it still exists, and
    // it is deleted by hand below.
    stage->setAttribute(Qt::WA_DeleteOnClose, false);
    // From here a focus request brings this window forward instead of the splash.
    preloader.setMainWindow(stage);
    windowStart(stage);
    if (!preloader.handleApplicationNotification(MainPreloader::Notification::BEFORE_START)) {
        utility::OutputConsole::error(QStringLiteral("The splash window could not be closed"));
        delete stage;
        return 1;
    }
    // Returns after CloseFilter has called exit, or after another end of the loop. What follows
    // keeps to an order: runs, remote support, the controller's shutdown, the window, and last the
    // controller's own end.
    const int status = QApplication::exec();
    // A run still going (an update whose window was closed during it, the flash fix's firmware
    // write) is stopped as the technician's stop would and awaited first, while the devices,
    // the console and the shared pool its end uses still exist.
    if (!process::ProcessBase::stopAllRuns(kRunEndBound))
        utility::OutputConsole::toStandardError(QStringLiteral("A process run did not end in time at shutdown"));
    // Remote support ends before the devices it relays.
    remote::RemoteCustomerAuthenticator::endInstance();
    if (auto main = getMainController()) {
        main->releasePageTable();
        main->shutdown();
    }
    delete stage;
    // The controller and the device models it holds go with their last holder, now rather than
    // among the program's static objects, some of which they use on their way out.
    std::shared_ptr<controllers::MainController> last;
    {
        std::lock_guard lock(hub().mutex);
        // Emptied under the lock, so getMainController gives null from here on.
        last = std::move(hub().mainController);
    }
    last.reset(); // outside the hub's lock: its end asks the hub and joins workers that may too
    return status;
}

void ServiceGantrelApp::init()
{
    // Uses the debug flag and the role set by setup, so setup must have run.
    const bool debug = isDebug() || auth::isInternal(getRole());
    // The lines the program prints in English, shown in the language the window speaks.
    auto texts = std::make_shared<const console::ConsoleLineTexts>(
        helpers::MessageBundle::fromFile(QStringLiteral(":/core/assets/Bundles_en.properties"), QStringLiteral("en")),
        [](const QString& key) {
            const QString text = helpers::Utilities::getLocalizedString(key, QString());
            // A text equal to its key counts as no text and is passed on as a null string.
            return text == key ? QString() : text;
        });
    auto console = std::make_shared<console::FXOutputConsole>(debug, std::move(texts));
    {
        std::lock_guard lock(hub().mutex);
        hub().console = console;
    }
    utility::OutputConsole::init(console);
}

void ServiceGantrelApp::windowStart(QMainWindow* stage)
{
    {
        std::lock_guard lock(hub().mutex);
        hub().primaryStage = stage;
        if (!hub().loader)
            hub().loader = std::make_unique<ViewLoader>();
    }
    stage->setWindowIcon(getStageIcon());
    stage->setWindowState(stage->windowState() | Qt::WindowMaximized);
    stage->installEventFilter(new CloseFilter(stage));
    // Fills mainViewRoot and the pending family and page, which the steps below use.
    loadMainController(std::nullopt, 0);
    // The edition's user (the BASIC edition's fixed one).
    const auto edition = getMainController();
    const auth::User user = edition ? edition->getLoggedInUser() : auth::User::basicUser();
    setUser(user);
    // The user's role replaces the one given to setup, and the window title below is built from
    // it.
    setRole(user.role);
    // The "scene": the main view root in the window; its first layout runs now, before showing.
    QWidget* root = hub().mainViewRoot;
    stage->setCentralWidget(root);
    if (auto main = getMainController()) {
        // Layout, family and pages go in this order, the same as in reload.
        main->onLayOut();
        main->setCurrentlyLoadedProductFamily(hub().pendingFamily);
        main->loadPagesAndShow(hub().pendingIndex);
    }
    stage->setStyleSheet(getStyles().join(QLatin1Char('\n')));
    stage->setWindowTitle(windowTitle(getRole()));
    {
        std::lock_guard lock(hub().mutex);
        // reload does nothing until this is set.
        hub().hasScene = true;
    }
    // Without a window manager (Xvfb) maximising does nothing: start at the screen's size.
    if (QScreen* screen = stage->screen() ? stage->screen() : QGuiApplication::primaryScreen())
        stage->setGeometry(screen->availableGeometry());
    stage->showMaximized();
}

QString ServiceGantrelApp::windowTitle(auth::AuthRoles role)
{
    QString title = QStringLiteral("VELKO Gantrel v") + getGantrelVersion();
    // With version 2.5 the BASIC role gives "VELKO Gantrel v2.5"; other roles add a dash and their
    // name.
    if (role != auth::AuthRoles::BASIC)
        title += QStringLiteral("  -  ") + auth::toString(role);
    return title;
}

void ServiceGantrelApp::loadMainController(std::optional<ProductFamily> family, int pageIndex)
{
    auto main = getMainController();
    ViewLoader* loader = getLoader();
    if (!main || !loader)
        throw ViewLoadError("The main controller or the view loader is missing");
    // A throw here leaves the hub as it was, which reload relies on. The new root is stored but
    // not yet put into the window; that is left to the caller.
    QWidget* root = loader->load(main->getViewResourcePath(), main.get(), main->getBundle());
    std::lock_guard lock(hub().mutex);
    hub().mainViewRoot = root;
    hub().pendingFamily = family;
    hub().pendingIndex = pageIndex;
}

void ServiceGantrelApp::reload(ProductFamily family, bool resetToFirstPage)
{
    QMainWindow* stage = getPrimaryStage();
    auto main = getMainController();
    if (!hasScene() || !stage || !main)
        return;
    // The position has to be taken before the pages are unloaded and the controller is reloaded.
    // With the active page third in the list the index is 2; a page no longer listed gives 0.
    const auto pages = main->getPages(getRole(), family);
    int index = 0;
    if (const auto active = main->getActivePage()) {
        const auto pos = pages.indexOf(active);
        index = pos < 0 ? 0 : static_cast<int>(pos);
    }
    for (const auto& page : pages)
        if (page->controller())
            page->unLoad();
    loadSettings();
    {
        std::lock_guard lock(hub().mutex);
        hub().coreBundle.reset(); // the language may have changed
    }
    // Kept to tell afterwards whether a new root was made: when loading fails, mainViewRoot is
    // unchanged and the window keeps its present content.
    QPointer<QWidget> oldRoot = hub().mainViewRoot;
    main->reload();
    try {
        loadMainController(family, resetToFirstPage ? 0 : index);
    } catch (const std::exception& e) {
        logException(QStringLiteral("Error reloading main controller: "), &e);
    }
    QWidget* root = hub().mainViewRoot;
    if (root && root != oldRoot) {
        // setCentralWidget would delete the old widget itself, so it is taken out first.
        if (QWidget* old = stage->takeCentralWidget())
            old->deleteLater(); // may be running the very signal that asked for the reload
        stage->setCentralWidget(root);
        main->onLayOut();
        main->setCurrentlyLoadedProductFamily(hub().pendingFamily);
        main->loadPagesAndShow(hub().pendingIndex);
    }
}

// The lighter way to change the language: the main view stays and gets new texts, while reload
// builds it anew.
void ServiceGantrelApp::relabel()
{
    auto main = getMainController();
    if (!main)
        return;
    // Reads the new language first; the bundle dropped below is then built for it by
    // getCoreBundle.
    loadSettings();
    {
        std::lock_guard lock(hub().mutex);
        hub().coreBundle.reset();
    }
    try {
        main->relabelAll(getCoreBundle());
    } catch (const std::exception& e) {
        logException(QStringLiteral("Error relabelling the main view: "), &e);
    }
}

void ServiceGantrelApp::setRole(auth::AuthRoles role)
{
    // Stored first, so a controller that asks getRole while taking the role sees the new one.
    hub().role.store(role);
    if (auto main = getMainController())
        main->setRole(role);
}

void ServiceGantrelApp::setUser(const auth::User& user)
{
    {
        std::lock_guard lock(hub().mutex);
        hub().user = user;
    }
    // The controller is told after the lock is released, so its work does not hold up other
    // threads.
    if (auto main = getMainController())
        main->setUser(user);
}

// Called from exception handlers, so it lets no exception out itself: a failure while the text is
// built or printed is dropped. A null error prints nothing.
void ServiceGantrelApp::logException(const QString& message, const std::exception* error)
{
    if (!error)
        return;
    try {
        const char* what = error->what();
        const QString text = message + QStringLiteral(": ")
                             + (what ? QString::fromLocal8Bit(what) : QStringLiteral("null"));
        if (auto console = utility::OutputConsole::instance())
            console->debugError(text);
    } catch (...) {
    }
}

void ServiceGantrelApp::prefetchAssets()
{
    classInit(); // the icon is one of the core resources registered there
    GantrelAssets::prefetch();
}

void ServiceGantrelApp::loadAssets()
{
    classInit();
    GantrelAssets::load();
}

// ---- Accessors -----------------------------------------------------------------------------

std::shared_ptr<controllers::MainController> ServiceGantrelApp::getMainController()
{
    std::lock_guard lock(hub().mutex);
    return hub().mainController;
}
// Gives the functions themselves, so the table can be filled before the version, the role or the
// console is set; each call then reads the present state.
controllers::ShellServices ServiceGantrelApp::shellServices()
{
    controllers::ShellServices s;
    s.rawVersion = &ServiceGantrelApp::getGantrelRawVersion;
    s.version = &ServiceGantrelApp::getGantrelVersion;
    s.role = &ServiceGantrelApp::getRole;
    s.systemLanguage = &ServiceGantrelApp::getSystemLanguage;
    s.systemCountry = &ServiceGantrelApp::getSystemCountry;
    s.coreBundle = &ServiceGantrelApp::getCoreBundle;
    s.supportedFamilies = &ServiceGantrelApp::getSupportedProductFamilies;
    s.lastSeenFamily = &ServiceGantrelApp::lastSeenProductFamily;
    s.saveLastSeenFamily = &ServiceGantrelApp::saveLastSeenSystem;
    s.reload = &ServiceGantrelApp::reload;
    s.loader = &ServiceGantrelApp::getLoader;
    s.primaryStage = &ServiceGantrelApp::getPrimaryStage;
    s.stageIcon = &ServiceGantrelApp::getStageIcon;
    s.styles = &ServiceGantrelApp::getStyles;
    s.console = &ServiceGantrelApp::getConsole;
    s.logException = &ServiceGantrelApp::logException;
    s.showSettings = &ServiceGantrelApp::showSettings;
    return s;
}
QMainWindow* ServiceGantrelApp::getPrimaryStage()
{
    std::lock_guard lock(hub().mutex);
    return hub().primaryStage;
}
ViewLoader* ServiceGantrelApp::getLoader()
{
    std::lock_guard lock(hub().mutex);
    if (!hub().loader)
        hub().loader = std::make_unique<ViewLoader>();
    // The hub keeps ownership; the pointer holds until resetForTesting or the program's end.
    return hub().loader.get();
}
QIcon ServiceGantrelApp::getStageIcon()
{
    return GantrelAssets::stageIcon();
}
// May block: styles waits until the fonts are registered.
QStringList ServiceGantrelApp::getStyles()
{
    loadAssets();
    return GantrelAssets::styles();
}
std::shared_ptr<settings::Settings> ServiceGantrelApp::getSettings()
{
    std::lock_guard lock(hub().mutex);
    return hub().settings;
}
auth::AuthRoles ServiceGantrelApp::getRole()
{
    return hub().role.load();
}
std::optional<auth::User> ServiceGantrelApp::getUser()
{
    // With a main controller its user counts, even when it has none; the hub's copy serves until
    // there is one.
    if (auto main = getMainController())
        return main->getUser();
    std::lock_guard lock(hub().mutex);
    return hub().user;
}
qint64 ServiceGantrelApp::getLoginID()
{
    const auto user = getUser();
    // 0 stands for no user.
    return user ? user->loginId : 0;
}
std::optional<GantrelVariant> ServiceGantrelApp::getGantrelVariant()
{
    std::lock_guard lock(hub().mutex);
    return hub().edition;
}
QList<ProductFamily> ServiceGantrelApp::getSupportedProductFamilies()
{
    std::lock_guard lock(hub().mutex);
    return hub().families;
}
bool ServiceGantrelApp::isSystemSupported(ProductFamily family)
{
    std::lock_guard lock(hub().mutex);
    return hub().families.contains(family);
}
QString ServiceGantrelApp::getSystemLanguage()
{
    std::lock_guard lock(hub().mutex);
    return hub().systemLanguage;
}
QString ServiceGantrelApp::getSystemCountry()
{
    std::lock_guard lock(hub().mutex);
    return hub().systemCountry;
}
QString ServiceGantrelApp::getMainView()
{
    return ViewLoader::VIEW_PREFIX + QStringLiteral("MainView");
}
std::shared_ptr<console::FXOutputConsole> ServiceGantrelApp::getConsole()
{
    std::lock_guard lock(hub().mutex);
    return hub().console;
}
bool ServiceGantrelApp::hasScene()
{
    std::lock_guard lock(hub().mutex);
    return hub().hasScene;
}

// ---- Version, language, family -------------------------------------------------------------

qint64 ServiceGantrelApp::getGantrelRawVersion()
{
    // When the version cannot be read, the number stays 0 and newerToolAvailable gives false.
    loadVersion("Error loading gantrel raw version");
    return hub().rawVersion.load();
}

bool ServiceGantrelApp::isReleaseVersion(const QString& text)
{
    // Accepts "1.2", "1.2.3", "1.2-4" and "1.2.3-4"; "1", "1.2.3-beta" and an empty text do not
    // match.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?(-([0-9]+))?$"));
    return pattern.match(text).hasMatch();
}

QString ServiceGantrelApp::getGantrelVersion()
{
    loadVersion("Error loading gantrel version");
    std::lock_guard lock(hub().mutex);
    // Worked out anew at each call from the text: "1.2.3-beta" turns debug on, and so does a
    // version that could not be read, since its text is empty.
    hub().debug.store(!isReleaseVersion(hub().versionText));
    helpers::ProcessLogUploader::setDevelopmentBuild(hub().debug.load());
    return hub().versionText;
}

bool ServiceGantrelApp::isDebug()
{
    // False until getGantrelVersion has run.
    return hub().debug.load();
}

void ServiceGantrelApp::initUserPreference()
{
    std::lock_guard lock(hub().mutex);
    try {
        auto node = helpers::Preferences::userNode(helpers::Preferences::SERVICE_NODE);
        const QString language = node.get(settings::Settings::LANGUAGE, QStringLiteral("en"));
        // Languages other than de and zh fall back to en, so a stored "fr" gives en.
        hub().locale = (language == QLatin1String("de") || language == QLatin1String("zh")) ? language
                                                                                            : QStringLiteral("en");
        const QString type = node.get(settings::Settings::SYS_TYPE, QStringLiteral("BRENNA"));
        // The stored name goes through the family table; one that names no family the edition
        // offers (never stored, or a family this edition lacks) gives the edition's first. Before
        // the edition lists its families nothing is remembered, so it is asked again after.
        const auto stored = helpers::ProductFamilies::fromStoredName(type);
        if (stored && hub().families.contains(*stored))
            hub().lastSeen = *stored;
        else if (!hub().families.isEmpty())
            hub().lastSeen = hub().families.constFirst();
    } catch (...) {
        // Both ways out set locale, which getLocale and getCoreBundle rely on when they read it
        // without a further check.
        if (!hub().families.isEmpty())
            hub().lastSeen = hub().families.constFirst();
        hub().locale = QStringLiteral("en");
    }
}

QString ServiceGantrelApp::getLocale()
{
    std::lock_guard lock(hub().mutex);
    if (!hub().locale)
        initUserPreference();
    return *hub().locale;
}

ProductFamily ServiceGantrelApp::lastSeenProductFamily()
{
    std::lock_guard lock(hub().mutex);
    if (!hub().lastSeen)
        initUserPreference();
    // NA comes back while the edition has no families.
    return hub().lastSeen.value_or(ProductFamily::NA);
}

helpers::BundlePtr ServiceGantrelApp::getCoreBundle()
{
    classInit();
    std::lock_guard lock(hub().mutex);
    if (!hub().locale)
        initUserPreference();
    // Kept until reload or relabel drops it; with the language de it is read from
    // Bundles_de.properties.
    if (!hub().coreBundle) {
        const QString lang = *hub().locale;
        hub().coreBundle =
            helpers::MessageBundle::fromFile(QStringLiteral(":/core/assets/Bundles_%1.properties").arg(lang), lang);
    }
    return hub().coreBundle;
}

void ServiceGantrelApp::saveLastSeenSystem(ProductFamily family)
{
    std::lock_guard lock(hub().mutex);
    // No write when the family is already the remembered one.
    if (hub().lastSeen == family)
        return;
    try {
        auto node = helpers::Preferences::userNode(helpers::Preferences::SERVICE_NODE);
        node.put(settings::Settings::SYS_TYPE, helpers::storedName(family));
        // lastSeen changes after a successful write and not before, so a failed one is tried again
        // at the next call.
        if (!node.flush())
            throw std::runtime_error("the preference store could not be written");
        hub().lastSeen = family;
    } catch (const std::exception& e) {
        logException(QStringLiteral("Error saving last seen system: "), &e);
    }
}

void ServiceGantrelApp::loadSettings()
{
    // A new object each time: code holding the former one keeps it until it lets go.
    auto settings = std::make_shared<settings::Settings>();
    {
        std::lock_guard lock(hub().mutex);
        hub().settings = settings;
    }
    // The language must be read before Qt's translations are chosen by it.
    initUserPreference();
    loadQtTranslations();
}

void ServiceGantrelApp::loadQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Translators are changed on the application's thread; a call from elsewhere does nothing.
    if (!app || QThread::currentThread() != app->thread())
        return;
    const QString language = getLocale();
    Hub& h = hub();
    // Without a translator, as with English or after a failed load, the steps below run again; a
    // later call may then find the file.
    if (h.qtTranslator && h.qtTranslatorLanguage == language)
        return;
    if (h.qtTranslator) {
        // Taken out before it is deleted, so the application does not keep a dead translator.
        QCoreApplication::removeTranslator(h.qtTranslator);
        delete h.qtTranslator;
    }
    h.qtTranslatorLanguage = language;
    if (language == QLatin1String("en"))
        return; // Qt's texts are English already
    auto* translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // For de this looks for qtbase_de in Qt's translation folder.
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        utility::OutputConsole::toStandardError(QStringLiteral("Qt's own texts stay English: no qtbase translation for \"")
                                                + language + QStringLiteral("\" in ") + folder);
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    h.qtTranslator = translator;
}

// ---- Notices -------------------------------------------------------------------------------

void ServiceGantrelApp::registerNotifiable(NOTIFICATION_TYPE type, const std::shared_ptr<Notifiable>& listener)
{
    if (!listener)
        return;
    {
        std::lock_guard lock(hub().mutex);
        auto& list = hub().listeners[type];
        std::erase_if(list, [](const std::weak_ptr<Notifiable>& w) { return w.expired(); });
        // A listener registered twice for one type is told once.
        const bool known = std::any_of(list.begin(), list.end(),
                                       [&](const std::weak_ptr<Notifiable>& w) { return w.lock() == listener; });
        if (!known)
            list.push_back(listener);
    }
    if (type == NotificationType::GANTREL_UPDATE_AVAILABLE) {
        // A new listener gets the known state at once. With no version known, 0 or -1, a check is
        // started and its result goes to the registered listeners, this one included.
        if (hub().latestRaw.load() < 1)
            checkLatestGantrelVersion();
        else
            listener->notify(NotificationType::GANTREL_UPDATE_AVAILABLE, newerToolAvailable());
    }
}

void ServiceGantrelApp::notify(NOTIFICATION_TYPE type, bool value)
{
    {
        std::lock_guard lock(hub().mutex);
        auto it = hub().listeners.find(type);
        // With nobody registered no event is posted.
        if (it == hub().listeners.end() || it->second.empty())
            return;
    }
    if (onUiThread()) {
        deliver(type, value);
        return;
    }
    // Without an application there is no UI thread, and the notice is dropped.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [type, value] { deliver(type, value); }, Qt::QueuedConnection);
}

void ServiceGantrelApp::checkLatestGantrelVersion()
{
    // The request can take seconds, so it must not run on the caller's thread.
    QThreadPool::globalInstance()->start([] { runLatestVersionCheck(); });
}

std::optional<QUrl> ServiceGantrelApp::resolveDownloadAddress(const QUrl& base, const QString& path)
{
    return helpers::http::WebApi::resolve(base, path.trimmed());
}

// An empty function brings back the built-in HTTPS request.
void ServiceGantrelApp::setHttpGet(HttpGet get)
{
    std::lock_guard lock(hub().mutex);
    hub().httpGet = std::move(get);
}

void ServiceGantrelApp::setWebServiceBase(const std::optional<QUrl>& base)
{
    // An empty base is stored as a value of its own: the next check then treats the web service as
    // absent and does not ask Secrets.
    std::lock_guard lock(hub().mutex);
    hub().webServiceBase = base;
}

void ServiceGantrelApp::runLatestVersionCheck()
{
    try {
        // Both are copied under the lock and used after it, so the mutex is not held during the
        // request.
        std::optional<QUrl> base;
        HttpGet get;
        {
            std::lock_guard lock(hub().mutex);
            get = hub().httpGet;
            if (hub().webServiceBase)
                base = *hub().webServiceBase;
            else if (const auto text = utility::Secrets::instance().findSetting(utility::Secrets::WEB_SERVICE_BASE_URL))
                base = QUrl(*text);
        }
        if (!base) {
            // A deployment without the web service is no failure: said once, as a notice.
            utility::OutputConsole::message(QStringLiteral("Latest gantrel not checked: ")
                                            + helpers::http::WebApi::unconfiguredReason());
            {
                std::lock_guard lock(hub().mutex);
                // Below 1, so the next registration for updates starts another check.
                hub().latestRaw.store(-1);
                hub().latestText = QString("");
            }
            notify(NotificationType::GANTREL_UPDATE_NOT_REACHABLE, newerToolAvailable());
            return;
        }
        // An invalid address is a failure and goes to the handler below, unlike a missing one.
        if (!base->isValid())
            throw std::runtime_error(helpers::http::WebApi::unconfiguredReason().toStdString());
        if (!get) {
            get = [](const QUrl& url, int timeoutMs) {
                return helpers::http::HttpsOps::get(url.toString(QUrl::FullyEncoded),
                                                    std::chrono::milliseconds(timeoutMs));
            };
        }
        QUrl address = *base;
        // One slash at the end is cut first: "/tool" and "/tool/" both give
        // "/tool/api/software/gantrel/latest/".
        address.setPath(address.path().chopped(address.path().endsWith(QLatin1Char('/')) ? 1 : 0)
                        + QStringLiteral("/api/software/gantrel/latest/"));
        address.setQuery(QStringLiteral("format=json"));
        // Blocks this pool thread; the limit handed over is 10000 ms.
        const QString body = get(address, 10000);
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &parseError);
        if (!doc.isObject())
            throw std::runtime_error("the reply is no JSON object");
        const QJsonObject reply = doc.object();
        // Gives a member as trimmed text, strings, numbers and booleans alike: true becomes "true"
        // and 12 becomes "12". A missing or null member throws and ends the check.
        auto member = [&reply](const char* name) {
            const QJsonValue v = reply.value(QLatin1String(name));
            if (v.isUndefined() || v.isNull())
                throw std::runtime_error(std::string("missing member ") + name);
            return (v.isString() ? v.toString() : v.toVariant().toString()).trimmed();
        };
        const bool published = member("published").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        const QString version = member("version_number");
        std::optional<QUrl> path;
        const auto platform = utility::NativeUtils::currentPlatform();
        // On other platforms path stays empty, while the version is still recorded and announced.
        if (platform.arch == utility::NativeUtils::ARCH::X86_64 && platform.os) {
            const bool basic = getRole() == auth::AuthRoles::BASIC;
            const char* file = nullptr;
            switch (*platform.os) {
            case utility::NativeUtils::OS::WINDOWS:
                file = basic ? "basic_windows_file" : "advanced_windows_file";
                break;
            case utility::NativeUtils::OS::MACOSX:
                file = basic ? "basic_mac_file" : "advanced_mac_file";
                break;
            case utility::NativeUtils::OS::LINUX:
                file = basic ? "basic_linux_file" : "advanced_linux_file";
                break;
            default:
                break;
            }
            // Read before the published test, so a reply lacking the file member fails even when
            // it is unpublished.
            if (file)
                path = resolveDownloadAddress(*base, member(file));
        }
        // An unpublished version changes nothing: the stored number stays and no notice goes out.
        if (!published)
            return;
        {
            std::lock_guard lock(hub().mutex);
            // Number, text and path are stored under one lock, then the notice goes out without
            // it.
            hub().latestRaw.store(static_cast<qint64>(utility::NativeUtils::constructGantrelVersion(version)));
            hub().latestText = version;
            hub().latestPath = path;
        }
        notify(NotificationType::GANTREL_UPDATE_AVAILABLE, newerToolAvailable());
    } catch (const std::exception& e) {
        if (auto console = utility::OutputConsole::instance())
            console->printError(QStringLiteral("Error checking latest gantrel:  ") + QString::fromLocal8Bit(e.what()));
        {
            std::lock_guard lock(hub().mutex);
            // The result is set before the notice, so listeners that ask find the failed state.
            hub().latestRaw.store(-1);
            hub().latestText = QString("");
        }
        notify(NotificationType::GANTREL_UPDATE_NOT_REACHABLE, newerToolAvailable());
    }
}

qint64 ServiceGantrelApp::getLatestGantrelRawVersion()
{
    return hub().latestRaw.load();
}
QString ServiceGantrelApp::getLatestGantrelVersion()
{
    std::lock_guard lock(hub().mutex);
    return hub().latestText;
}
std::optional<QUrl> ServiceGantrelApp::getLatestGantrelPath()
{
    std::lock_guard lock(hub().mutex);
    return hub().latestPath;
}

// ---- Window openers --------------------------------------------------------------------------

void ServiceGantrelApp::openWindow(const QString& viewName, const QString& title, const helpers::BundlePtr& bundle,
                                   Qt::WindowModality modality, bool resizable, const QString& errorText,
                                   const std::function<std::shared_ptr<controllers::BaseController>()>& make,
                                   const std::function<void(controllers::BaseController&)>& afterShow)
{
    // The qualification picks the template above; a plain openWindow would find this method and
    // call itself.
    core::openWindow(viewName, title, bundle, modality, resizable, errorText, make, afterShow);
}

void ServiceGantrelApp::showSettings()
{
    auto main = getMainController();
    const QString title = helpers::Utilities::getLocalizedString(getCoreBundle(), QStringLiteral("settings.title"),
                                                                 QStringLiteral("Settings"));
    // Application-modal and of fixed size; before there is a main controller the texts come from
    // the core bundle.
    openWindow(
        QStringLiteral("SettingsView"), title, main ? main->getBundle() : getCoreBundle(), Qt::ApplicationModal, false,
        QStringLiteral("Error opening settings: "), [] { return std::make_shared<controllers::SettingsController>(); },
        [](controllers::BaseController& c) { c.onLayOut(); });
}

void ServiceGantrelApp::openPopUp(std::shared_ptr<controllers::BaseController> controller, bool resizable,
                                  Qt::WindowModality modality)
{
    if (!controller)
        return;
    // openWindow puts the prefix in front again, so the path must begin with it.
    const QString view = controller->getViewResourcePath().mid(ViewLoader::VIEW_PREFIX.size());
    openWindow(
        view, QString(), getCoreBundle(), modality, resizable, QStringLiteral("Error opening pop-up: "),
        [controller] { return controller; }, [](controllers::BaseController& c) { c.onLayOut(); });
}

// ---- Tests -------------------------------------------------------------------------------------

void ServiceGantrelApp::setSupportedProductFamiliesForTesting(QList<ProductFamily> families)
{
    classInit();
    std::lock_guard lock(hub().mutex);
    hub().families = std::move(families);
}

// Puts the hub back to its state before setup; a new Hub member that carries state between tests
// belongs in this list. The console, the system language and country and Qt's translator are left
// as they are.
void ServiceGantrelApp::resetForTesting()
{
    classInit();
    installHubSources(); // a test may have replaced them
    std::lock_guard lock(hub().mutex);
    Hub& h = hub();
    h.edition.reset();
    h.role.store(auth::AuthRoles::BASIC);
    h.user.reset();
    h.families.clear();
    h.mainController.reset();
    h.primaryStage = nullptr;
    h.loader.reset();
    h.mainViewRoot = nullptr;
    h.pendingFamily.reset();
    h.pendingIndex = 0;
    h.hasScene = false;
    h.settings.reset();
    h.versionResource = QStringLiteral(":/core/assets/project.properties");
    h.rawVersion.store(0);
    h.versionText.clear();
    h.debug.store(false);
    h.locale.reset();
    h.coreBundle.reset();
    h.lastSeen.reset();
    h.listeners.clear();
    h.latestRaw.store(0);
    h.latestText.clear();
    h.latestPath.reset();
    h.httpGet = nullptr;
    h.webServiceBase.reset();
}

void ServiceGantrelApp::setVersionResourceForTesting(const QString& path)
{
    std::lock_guard lock(hub().mutex);
    hub().versionResource = path;
    // The empty text is what makes loadVersion read the new resource.
    hub().versionText.clear();
    hub().rawVersion.store(0);
}

} // namespace gantrel::core
