#pragma once
// The BASIC edition's main controller: owns the page table (per installed family, the ordered
// pages of the side menu with the roles that may see them, from the family's rows) and answers
// the edition's operations. One instance per process.

#include "core/Page.h"
#include "core/PageRow.h"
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
    using PageRow = core::PageRow;
    // The installed family's rows (none for a family that is not installed).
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
    // Shows the page of the row marked CALIBRATION (the page the calibration window returns to).
    void openCalibrationPage();
    std::shared_ptr<core::Page> calibrationPage() const { return m_calibrationPage; }

private:
    std::shared_ptr<core::Page> m_calibrationPage;
};

} // namespace gantrel::basic
