#pragma once
// Main controllers for the main-window suites: one without pages, and one with a blank page
// per family so that the live window has an active page.
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/controllers/brenna/BreMainDuties.h"
#include "core/controllers/quorra/QorMainDuties.h"

#include <memory>

namespace gantrel::core::controllers::test {

class PlainMainController : public MainController
{
public:
    PlainMainController() : MainController(ServiceGantrelApp::shellServices()) {}
    explicit PlainMainController(ShellServices shell) : MainController(std::move(shell)) {}
    PageList getPages(std::optional<auth::AuthRoles>, std::optional<ProductFamily>) const override { return {}; }
    void initLogger() override {}
    void reload() override {}
    auth::User getLoggedInUser() const override { return {}; }
    void logout() override {}
    void updateFirmwareViaCAN() override {}
    void warnSessionExpired() override {}
    QString getPageTitle() const override { return {}; }
    // The families' duties this window made (the suites run with every family installed).
    QorMainDuties& quorra() const { return *duty<QorMainDuties>(); }
    BreMainDuties& brenna() const { return *duty<BreMainDuties>(); }
};

class WindowMainController : public PlainMainController
{
public:
    WindowMainController()
    {
        for (const auto family : {ProductFamily::BRENNA, ProductFamily::QUORRA})
            m_pages[family] = {std::make_shared<Page>(
                "test::Blank", "blank", "TUNE", 0,
                QList<auth::AuthRoles>{auth::AuthRoles::BASIC, auth::AuthRoles::DEALER}, m_bundle)};
    }
    PageList getPages(std::optional<auth::AuthRoles>, std::optional<ProductFamily> family) const override
    {
        return family ? m_pages.value(*family) : PageList{};
    }
};

} // namespace gantrel::core::controllers::test
