#pragma once
// Controller of the first-generation torque-calibration window.
// Shows the blank view until its own window lands.

#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"

namespace gantrel::core::controllers {

class TorqueCalibrationController : public BaseController
{
public:

    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return ViewLoader::VIEW_PREFIX + QStringLiteral("TorqueCalibrationView"); }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

} // namespace gantrel::core::controllers
