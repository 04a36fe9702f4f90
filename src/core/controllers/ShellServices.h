#pragma once
// What the main controller needs of the shell around it (version, role, language, core bundle,
// family list and last-used family, view loader, main window and its look, the on-screen
// console, the error log, the settings window and the rebuild of the main view), handed to it
// at construction. The shell's own set (ServiceGantrelApp::shellServices) reads the shell's
// state at each call; every member is set. The version, role, language and bundle readers are
// also called from process threads.

#include "core/auth/AuthRoles.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/ProductFamily.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QMainWindow;

namespace gantrel::core {
class ViewLoader;
namespace console {
class FXOutputConsole;
}
} // namespace gantrel::core

namespace gantrel::core::controllers {

struct ShellServices
{
    std::function<qint64()> rawVersion;
    std::function<QString()> version;
    std::function<auth::AuthRoles()> role;
    std::function<QString()> systemLanguage; // empty when not known
    std::function<QString()> systemCountry;  // empty when not known
    std::function<helpers::BundlePtr()> coreBundle;
    // The families this edition lists, and the one used last.
    std::function<QList<helpers::ProductFamily>()> supportedFamilies;
    std::function<helpers::ProductFamily()> lastSeenFamily;
    std::function<void(helpers::ProductFamily)> saveLastSeenFamily;
    // Rebuilds the main view for `family` (UI thread).
    std::function<void(helpers::ProductFamily family, bool resetToFirstPage)> reload;
    std::function<ViewLoader*()> loader;
    std::function<QMainWindow*()> primaryStage;
    std::function<QIcon()> stageIcon;
    std::function<QStringList()> styles;
    std::function<std::shared_ptr<console::FXOutputConsole>()> console;
    // Error-level log plus a debug-console line "message: what"; never throws.
    std::function<void(const QString& message, const std::exception* error)> logException;
    std::function<void()> showSettings;
};

} // namespace gantrel::core::controllers
