#pragma once
// Openers of the Quorra firmware-update windows over the main window (UI thread): the bundle
// update (with a bundle chosen beforehand, or none) and the single-module update.

#include <memory>

namespace gantrel::quorra {
class FirmwareBundle;
}

namespace gantrel::core::controllers {

class QorWindows
{
public:
    QorWindows() = delete;

    static void qorFWBundleUpdater(std::shared_ptr<quorra::FirmwareBundle> bundle);
    static void qorFWUpdater();
};

} // namespace gantrel::core::controllers
