#include "core/CoreViews.h"

#include "core/ViewLoader.h"
#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"
#include "core/controllers/brenna/FirmwareUpdateController.h"
#include "core/controllers/kovanta/KovantaFirmwareUpdaterController.h"
#include "core/controllers/quorra/QorFirmwareBundleUpdateController.h"
#include "core/controllers/quorra/QorFirmwareUpdateController.h"
#include "core/controllers/brenna/TorqueCalibrationController.h"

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
    // Windows of later subsystems: the blank view until their own views land.
    for (const char* name : {"QorFirmwareBundleUpdateView", "QorFirmwareUpdateView"})
        loader.registerView(p + QString::fromLatin1(name), &ViewLoader::formView<Ui::Blank>);
    loader.registerView(controllers::FirmwareUpdateController::VIEW, &controllers::FirmwareUpdateController::buildView);
    loader.registerView(controllers::BatteryFirmwareUpdateController::VIEW, &controllers::BatteryFirmwareUpdateController::buildView);
    loader.registerView(controllers::QorFirmwareUpdateController::VIEW, &controllers::QorFirmwareUpdateController::buildView);
    loader.registerView(controllers::QorFirmwareBundleUpdateController::VIEW, &controllers::QorFirmwareBundleUpdateController::buildView);
    loader.registerView(controllers::KovantaFirmwareUpdaterController::VIEW, &controllers::KovantaFirmwareUpdaterController::buildView);
    // The Brenna torque calibration window.
    loader.registerView(controllers::TorqueCalibrationController::VIEW, &controllers::TorqueCalibrationController::buildView);
}

} // namespace gantrel::core
