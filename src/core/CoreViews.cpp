/*
 * Fills a view loader with resource names mapped to form builders, the shell's own first and then
 * whatever each installed family adds. Families must therefore be installed before this runs, or
 * their windows stay unknown to that loader.
 */
#include "core/CoreViews.h"

#include "core/Families.h"
#include "core/ViewLoader.h"
#include "assets/views/ui_Blank.h"
#include "assets/views/ui_MainView.h"
#include "assets/views/ui_SettingsView.h"

#include <QWidget>

namespace gantrel::core {

void CoreViews::registerAll(ViewLoader& loader)
{
    const QString p = ViewLoader::VIEW_PREFIX;
    loader.registerView(p + QStringLiteral("MainView"), &ViewLoader::formView<Ui::MainView>);
    loader.registerView(p + QStringLiteral("Blank"), &ViewLoader::formView<Ui::Blank>);
    loader.registerView(p + QStringLiteral("SettingsView"), &ViewLoader::formView<Ui::SettingsView>);
    // The families' windows.
    for (const auto& family : Families::all())
        family->registerViews(loader);
}

} // namespace gantrel::core
