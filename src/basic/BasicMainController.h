#pragma once
// The BASIC edition's main controller: owns the page table (per family, the ordered pages of
// the side menu with the roles that may see them) and answers the edition's operations.
// One instance per process.

#include "core/Page.h"
#include "core/controllers/MainController.h"

#include <memory>
#include <mutex>

namespace gantrel::basic {

class BasicMainController : public core::controllers::MainController
{
    Q_OBJECT
public:
    // The process-wide instance, created on first use (after ServiceGantrelApp::setup).
    static std::shared_ptr<BasicMainController> getInstance();
    // Replaces the process-wide instance with a new one.
    static void init();
    // Drops the process-wide instance (at the program's end, so that it goes while the
    // program's other objects still exist).
    static void release();

    BasicMainController();

    // One row of the page table.
    struct PageRow
    {
        const char* controllerClass;
        const char* titleKey;
        const char* icon;
        int flags;
        QList<core::auth::AuthRoles> roles;
    };
    static const QList<PageRow>& tableOf(ProductFamily family);

    void createPages();
    PageList getPages(std::optional<core::auth::AuthRoles> role, std::optional<ProductFamily> family) const override;
    QString getPageTitle() const override { return QString(); }
    void initLogger() override {}
    void reload() override;
    core::auth::User getLoggedInUser() const override { return core::auth::User::basicUser(); }
    // This edition has no login.
    void logout() override {}
    void updateFirmwareViaCAN() override {}
    void warnSessionExpired() override {}
    void openBreTSCalibrationPage();
    std::shared_ptr<core::Page> breTSCalibrationPage() const { return m_breTSCalibrationPage; }

private:
    std::shared_ptr<core::Page> m_breTSCalibrationPage;
};

} // namespace gantrel::basic
