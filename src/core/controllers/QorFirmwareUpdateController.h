#pragma once
// Controller of the Quorra single-module update window.
// Shows the blank view until its own window lands.

#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"

namespace gantrel::core::controllers {

class QorFirmwareUpdateController : public BaseController
{
public:
    void prepareView() {}
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return ViewLoader::VIEW_PREFIX + QStringLiteral("QorFirmwareUpdateView"); }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

} // namespace gantrel::core::controllers
