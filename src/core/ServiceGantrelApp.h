#pragma once
// The shell's process-wide hub: edition, role, user, family list, main controller, main window,
// the shared view loader, window icon and style sheets, settings, version, language, core
// bundle, last-used family, application notices and the openers of the tool's modal windows.
//
// Threads: start-up state is written before the UI thread reads it; version, debug flag and
// system language are published atomically; notices may be sent from any thread and are
// delivered on the UI thread; everything that touches widgets runs on the UI thread.

#include "core/GantrelVariant.h"
#include "core/Notifiable.h"
#include "core/auth/User.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/ProductFamily.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QIcon;
class QMainWindow;
class QWidget;

namespace gantrel::core {

namespace controllers {
class BaseController;
class MainController;
struct ShellServices;
} // namespace controllers
namespace settings {
class Settings;
}
namespace console {
class FXOutputConsole;
}
namespace helpers {
class Action;
}
class ViewLoader;

class ServiceGantrelApp
{
public:
    using NOTIFICATION_TYPE = NotificationType;
    using ProductFamily = helpers::ProductFamily;

    struct StartOptions
    {
        // The single-instance port (53181); tests use a free one.
        quint16 instancePort = 53181;
    };

    // ---- Start-up -------------------------------------------------------------------------
    // Fixes edition and role (first call only), reads the version, lists BRENNA then QUORRA.
    static void setup(GantrelVariant edition, auth::AuthRoles role);
    // Starts registering the faces the style sheets name, and then reading the window icon's
    // picture, on a worker, so the edition's start goes on meanwhile; getStyles and getStageIcon
    // wait for it. Nothing without a GUI application, nothing after the first call.
    static void prefetchAssets();
    // Runs the application until the main window closes; returns the exit status. The main
    // controller is let go at the end (shut down first).
    static int start(std::shared_ptr<controllers::MainController> mainController, const StartOptions& options);
    // Stores the main controller and loads assets and settings (the first steps of start);
    // tests call it to drive the window without the event loop.
    static void prepare(std::shared_ptr<controllers::MainController> mainController);
    // Creates and installs the on-screen console.
    static void init();
    // Builds and shows the main window around `stage`.
    static void windowStart(QMainWindow* stage);
    static void loadMainController(std::optional<ProductFamily> family, int pageIndex);
    // Rebuilds the main view after a family switch or a settings change (UI thread).
    static void reload(ProductFamily family, bool resetToFirstPage);
    // After a saved change of language (units unchanged), on the UI thread: the settings and the
    // core bundle are taken again and the main view and every page are relabelled in place, so
    // nothing a page has read is lost. Nothing happens without a main controller.
    static void relabel();
    static void setRole(auth::AuthRoles role);
    static void setUser(const auth::User& user);
    // Error-level log plus a debug-console error line "message: what"; never throws.
    static void logException(const QString& message, const std::exception* error);
    static void loadAssets();

    // ---- Accessors ------------------------------------------------------------------------
    static std::shared_ptr<controllers::MainController> getMainController();
    // What a main controller is made with: readers and actions that go to this hub at each call.
    static controllers::ShellServices shellServices();
    static QMainWindow* getPrimaryStage();
    // The shared view loader (made on first use; UI thread).
    static ViewLoader* getLoader();
    static QIcon getStageIcon();
    // The two style sheets, fonts first, then main, as QSS text with the named colours filled in.
    static QStringList getStyles();
    static std::shared_ptr<settings::Settings> getSettings();
    static auth::AuthRoles getRole();
    static std::optional<auth::User> getUser();
    static qint64 getLoginID();
    static std::optional<GantrelVariant> getGantrelVariant();
    static QList<ProductFamily> getSupportedProductFamilies();
    static bool isSystemSupported(ProductFamily family);
    static QString getSystemLanguage();
    static QString getSystemCountry();
    static QString getMainView();
    static std::shared_ptr<console::FXOutputConsole> getConsole();
    // "VELKO Gantrel v<version>", plus "  -  <role>" for roles other than BASIC.
    static QString windowTitle(auth::AuthRoles role);

    // ---- Version, language, last-used family ----------------------------------------------
    static qint64 getGantrelRawVersion();
    static QString getGantrelVersion();
    static bool isDebug();
    static void initUserPreference();
    // "en", "de" or "zh".
    static QString getLocale();
    static ProductFamily lastSeenProductFamily();
    static helpers::BundlePtr getCoreBundle();
    static void saveLastSeenSystem(ProductFamily family);
    static void loadSettings();
    // Installs Qt's own translations (qtbase) for the language in force; UI thread only.
    static void loadQtTranslations();
    // Whether a version text is a plain release ("2.29", "1.4.2-7").
    static bool isReleaseVersion(const QString& text);

    // ---- Notices ---------------------------------------------------------------------------
    // Listeners are held weakly: a destroyed listener is skipped and dropped.
    static void registerNotifiable(NOTIFICATION_TYPE type, const std::shared_ptr<Notifiable>& listener);
    static void notify(NOTIFICATION_TYPE type, bool value);
    static void checkLatestGantrelVersion();
    static qint64 getLatestGantrelRawVersion();
    static QString getLatestGantrelVersion();
    static std::optional<QUrl> getLatestGantrelPath();
    // The download address of a server path below the web service's base: only a path that
    // starts with one "/", and only when the address keeps the base's scheme, host and port.
    static std::optional<QUrl> resolveDownloadAddress(const QUrl& base, const QString& path);
    // The HTTPS GET of the newer-tool check (address, time-out in ms) -> reply body; throws on
    // failure. HttpsOps::get unless a test replaced it.
    using HttpGet = std::function<QString(const QUrl&, int)>;
    static void setHttpGet(HttpGet get);
    static void setWebServiceBase(const std::optional<QUrl>& base);
    // Runs the newer-tool check on the calling thread (the pool task's body).
    static void runLatestVersionCheck();

    // ---- Window openers (UI thread) -------------------------------------------------------
    // A window around the loaded view `viewName` (below the view prefix) over the main window,
    // owning the controller `make` gives; `afterShow` runs once it is shown. A failure is logged
    // with `errorText` and opens no window. The families' window openers use it.
    static void openWindow(const QString& viewName, const QString& title, const helpers::BundlePtr& bundle,
                           Qt::WindowModality modality, bool resizable, const QString& errorText,
                           const std::function<std::shared_ptr<controllers::BaseController>()>& make,
                           const std::function<void(controllers::BaseController&)>& afterShow);
    static void showSettings();
    static void openPopUp(std::shared_ptr<controllers::BaseController> controller, bool resizable,
                          Qt::WindowModality modality);

    // ---- Tests -------------------------------------------------------------------------------
    // Forgets the hub's state (edition, controller, window, notices, bundles, versions).
    static void resetForTesting();
    // Replaces the edition's family list (after setup), e.g. to list KOVANTA; the program's own
    // start never calls it.
    static void setSupportedProductFamiliesForTesting(QList<ProductFamily> families);
    static void setVersionResourceForTesting(const QString& path);
    // Whether the main window has its view installed ("has a scene").
    static bool hasScene();
};

} // namespace gantrel::core
