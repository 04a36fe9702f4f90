#include "core/controllers/brenna/BreWindows.h"

#include "core/ServiceGantrelApp.h"
#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"
#include "core/controllers/brenna/FirmwareUpdateController.h"
#include "core/controllers/brenna/TorqueCalibrationController.h"

namespace gantrel::core::controllers {

void BreWindows::batteryUpdater()
{
    ServiceGantrelApp::openWindow(
        QStringLiteral("BatteryFirmwareUpdateView"), QString(), ServiceGantrelApp::getCoreBundle(),
        Qt::ApplicationModal, false, QStringLiteral("Error opening battery firmware updater: "),
        [] { return std::make_shared<BatteryFirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{}); },
        [](BaseController& c) { static_cast<BatteryFirmwareUpdateController&>(c).prepareView(); });
}

void BreWindows::onlineFWUpdater(std::shared_ptr<helpers::Action> condition,
                                 QList<std::shared_ptr<helpers::Action>> postUpdateActions)
{
    ServiceGantrelApp::openWindow(
        QStringLiteral("FirmwareUpdateView"), QString(), ServiceGantrelApp::getCoreBundle(), Qt::ApplicationModal,
        false, QStringLiteral("Error opening online firmware updater: "),
        [&] {
            auto c = std::make_shared<FirmwareUpdateController>(postUpdateActions);
            c->setOnSucessAction(condition);
            c->setPostUpdateActions(postUpdateActions);
            return c;
        },
        [](BaseController& c) { c.onLayOut(); });
}

void BreWindows::openCalibrationProcess()
{
    ServiceGantrelApp::openWindow(
        QStringLiteral("TorqueCalibrationView"), QString(), ServiceGantrelApp::getCoreBundle(), Qt::WindowModal, false,
        QStringLiteral("Error opening torque calibration process: "),
        [] { return std::make_shared<TorqueCalibrationController>(); }, [](BaseController&) {});
}

} // namespace gantrel::core::controllers
