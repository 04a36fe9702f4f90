#pragma once
// Registers the views of the shell (MainView, Blank, SettingsView) and those of the installed
// families' windows with a view loader.

namespace gantrel::core {

class ViewLoader;

class CoreViews
{
public:
    static void registerAll(ViewLoader& loader);
};

} // namespace gantrel::core
