#pragma once
// Controller of the first-generation battery update window.
// Shows the blank view until its own window lands.

#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/Action.h"
#include <QList>
#include <memory>

namespace gantrel::core::controllers {

class BatteryFirmwareUpdateController : public BaseController
{
public:
    explicit BatteryFirmwareUpdateController(QList<std::shared_ptr<helpers::Action>> postUpdateActions)
        : m_postUpdateActions(std::move(postUpdateActions)) {}
    // Wires the window after its view is loaded and the window shown.
    void prepareView() {}

private:
    QList<std::shared_ptr<helpers::Action>> m_postUpdateActions;

public:
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return ViewLoader::VIEW_PREFIX + QStringLiteral("BatteryFirmwareUpdateView"); }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

} // namespace gantrel::core::controllers
