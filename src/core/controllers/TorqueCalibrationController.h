#pragma once
// Controller of the first-generation torque-calibration window.
// Shows the blank view until its own window lands; close() hides the window (and lets an
// opener's delete-on-close window go).

#include "core/ViewLoader.h"
#include "core/controllers/ProcessBaseController.h"

#include <QWidget>

namespace gantrel::core::controllers {

class TorqueCalibrationController : public ProcessBaseController
{
public:
    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("TorqueCalibrationView");

    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
    void close() override
    {
        stopFocusTask();
        if (QWidget* window = viewRoot() ? viewRoot()->window() : nullptr) {
            window->hide();
            if (window->testAttribute(Qt::WA_DeleteOnClose))
                window->deleteLater();
        }
    }
};

} // namespace gantrel::core::controllers
