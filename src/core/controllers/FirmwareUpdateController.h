#pragma once
// Controller of the first-generation unit update window.
// Shows the blank view until its own window lands.

#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/Action.h"
#include <QList>
#include <memory>

namespace gantrel::core::controllers {

class FirmwareUpdateController : public BaseController
{
public:
    explicit FirmwareUpdateController(QList<std::shared_ptr<helpers::Action>> postUpdateActions)
        : m_postUpdateActions(std::move(postUpdateActions)) {}
    void setPostUpdateActions(QList<std::shared_ptr<helpers::Action>> actions) { m_postUpdateActions = std::move(actions); }
    // The caller's condition, consulted while the window follows the updater.
    void setCondition(std::shared_ptr<helpers::Action> condition) { m_condition = std::move(condition); }
    const QList<std::shared_ptr<helpers::Action>>& postUpdateActions() const { return m_postUpdateActions; }

private:
    QList<std::shared_ptr<helpers::Action>> m_postUpdateActions;
    std::shared_ptr<helpers::Action> m_condition;

public:
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return ViewLoader::VIEW_PREFIX + QStringLiteral("FirmwareUpdateView"); }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

} // namespace gantrel::core::controllers
