#include "basic/BasicMainController.h"

#include "core/Families.h"
#include "core/ServiceGantrelApp.h"

namespace gantrel::basic {

using core::auth::AuthRoles;
using core::ServiceGantrelApp;

namespace {

std::mutex& instanceMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<BasicMainController>& instanceSlot()
{
    static std::shared_ptr<BasicMainController> slot;
    return slot;
}

} // namespace

const QList<BasicMainController::PageRow>& BasicMainController::tableOf(ProductFamily family)
{
    static const QList<PageRow> none;
    const auto found = core::Families::find(family);
    return found ? found->pageRows() : none;
}

std::shared_ptr<BasicMainController> BasicMainController::getInstance()
{
    std::lock_guard lock(instanceMutex());
    if (!instanceSlot())
        instanceSlot() = std::make_shared<BasicMainController>();
    return instanceSlot();
}

void BasicMainController::init()
{
    auto fresh = std::make_shared<BasicMainController>();
    std::lock_guard lock(instanceMutex());
    instanceSlot() = std::move(fresh);
}

void BasicMainController::release()
{
    std::shared_ptr<BasicMainController> old;
    std::lock_guard lock(instanceMutex());
    old = std::move(instanceSlot());
}

BasicMainController::BasicMainController() : MainController(ServiceGantrelApp::shellServices())
{
    m_bundle = ServiceGantrelApp::getCoreBundle();
    for (const auto& family : core::Families::all())
        family->registerPages();
    initLogger();
    createPages();
}

void BasicMainController::createPages()
{
    m_pages.clear();
    for (const auto& family : core::Families::all()) {
        if (!ServiceGantrelApp::isSystemSupported(family->id()))
            continue;
        PageList& list = m_pages[family->id()];
        for (const PageRow& row : family->pageRows()) {
            auto page = std::make_shared<core::Page>(QString::fromLatin1(row.controllerClass),
                                                     QString::fromLatin1(row.titleKey), QString::fromLatin1(row.icon),
                                                     row.flags, row.roles, m_bundle);
            if (row.special == PageRow::UPDATE_NOTICE)
                ServiceGantrelApp::registerNotifiable(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, page);
            if (row.special == PageRow::CALIBRATION)
                m_calibrationPage = page;
            list.append(page);
        }
    }
}

BasicMainController::PageList BasicMainController::getPages(std::optional<AuthRoles> role,
                                                            std::optional<ProductFamily> family) const
{
    if (!role || !family)
        return {};
    const auto it = m_pages.constFind(*family);
    if (it == m_pages.constEnd())
        return {};
    PageList visible;
    for (const auto& page : *it)
        if (page->roles().contains(*role))
            visible.append(page);
    return visible;
}

void BasicMainController::reload()
{
    m_bundle = ServiceGantrelApp::getCoreBundle();
    createPages();
}

void BasicMainController::openCalibrationPage()
{
    if (!m_calibrationPage)
        return;
    if (auto main = ServiceGantrelApp::getMainController())
        main->loadPage(m_calibrationPage);
}

} // namespace gantrel::basic
