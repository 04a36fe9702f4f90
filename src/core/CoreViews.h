#pragma once
// Registers the views of the shell (MainView, Blank, SettingsView and the windows of later
// subsystems, which show the blank view until theirs lands) with a view loader.

namespace gantrel::core {

class ViewLoader;

class CoreViews
{
public:
    static void registerAll(ViewLoader& loader);
};

} // namespace gantrel::core
