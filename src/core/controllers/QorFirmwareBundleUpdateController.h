#pragma once
// Controller of the Quorra bundle update window.
// Shows the blank view until its own window lands.

#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include <memory>
namespace gantrel::quorra { class FirmwareBundle; }

namespace gantrel::core::controllers {

class QorFirmwareBundleUpdateController : public BaseController
{
public:
    void prepareView() {}
    // The bundle the window offers.
    void setSelectedBundle(std::shared_ptr<quorra::FirmwareBundle> bundle) { m_selectedBundle = std::move(bundle); }
    const std::shared_ptr<quorra::FirmwareBundle>& selectedBundle() const { return m_selectedBundle; }

private:
    std::shared_ptr<quorra::FirmwareBundle> m_selectedBundle;

public:
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return ViewLoader::VIEW_PREFIX + QStringLiteral("QorFirmwareBundleUpdateView"); }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

} // namespace gantrel::core::controllers
