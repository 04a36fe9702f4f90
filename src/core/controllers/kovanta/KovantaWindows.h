#pragma once
// Opener of the Kovanta firmware-update window over the main window (UI thread).

namespace gantrel::core::controllers {

class KovantaWindows
{
public:
    KovantaWindows() = delete;

    static void kovantaFWUpdater();
};

} // namespace gantrel::core::controllers
