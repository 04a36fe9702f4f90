#pragma once
// Openers of the Brenna windows over the main window (UI thread): the unit's online firmware
// update, the battery firmware update and the torque calibration.

#include "core/helpers/Action.h"

#include <QList>

#include <memory>

namespace gantrel::core::controllers {

class BreWindows
{
public:
    BreWindows() = delete;

    static void batteryUpdater();
    static void onlineFWUpdater(std::shared_ptr<helpers::Action> condition,
                                QList<std::shared_ptr<helpers::Action>> postUpdateActions);
    static void openCalibrationProcess();
};

} // namespace gantrel::core::controllers
