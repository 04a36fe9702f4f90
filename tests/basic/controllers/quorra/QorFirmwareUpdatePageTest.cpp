// The Quorra firmware update page: the app bar per role (also across re-entries), the guide in
// the user's language (one guide, however often the page is laid out) and the two openers.
#include "basic/controllers/quorra/QorFirmwareUpdateController.h"

#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace gantrel::basic::controllers {
namespace {

using core::auth::AuthRoles;

struct Page
{
    core::ViewLoader loader;
    std::unique_ptr<QorFirmwareUpdateController> controller = std::make_unique<QorFirmwareUpdateController>();
    std::unique_ptr<QWidget> root;
    int singles = 0;
    int bundles = 0;

    Page(AuthRoles role, const QString& language)
    {
        core::ServiceGantrelApp::setRole(role);
        QorFirmwareUpdateController::registerViews(loader);
        controller->setOpeners([this] { ++singles; }, [this] { ++bundles; });
        root.reset(loader.load(QorFirmwareUpdateController::VIEW, controller.get(),
                               core::helpers::MessageBundle::parse("qor_fw_update.qor_update=QUORRA UPDATE\n", language)));
        root->show();
    }
    ~Page() { core::ServiceGantrelApp::setRole(AuthRoles::BASIC); }
    QStringList barButtons() const
    {
        QStringList names;
        for (auto* button : root->findChild<QWidget*>(QStringLiteral("appBar"))->findChildren<QPushButton*>())
            if (button->isVisibleTo(root.get()))
                names << button->objectName();
        return names;
    }
    int guides() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(root->findChildren<QWidget*>(QStringLiteral("qorFWUpdateGuide")).size());
    }
};

TEST(QorFirmwareUpdatePageTest, OnlyTheMakersProductionRolesSeeTheSingleModuleUpdate)
{
    const struct
    {
        AuthRoles role;
        QStringList buttons;
    } rows[] = {
        {AuthRoles::BASIC, {"qorBundleupdateBtn"}},
        {AuthRoles::DEALER, {"qorBundleupdateBtn"}},
        {AuthRoles::OEM, {"qorBundleupdateBtn"}},
        {AuthRoles::OEM_PRODUCTION, {"qorBundleupdateBtn"}},
        {AuthRoles::VELKO_SERVICE, {"qorBundleupdateBtn"}},
        {AuthRoles::VELKO_PRODUCTION, {"qorupdateBtn", "qorBundleupdateBtn"}},
        {AuthRoles::VELKO_SUPERUSER, {"qorupdateBtn", "qorBundleupdateBtn"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.role));
        Page page(row.role, QStringLiteral("en"));
        // Leaving and entering again lays the page out once more: the bar stays, one guide.
        for (int entry = 0; entry < 3; ++entry) {
            page.controller->onLayOut();
            EXPECT_EQ(page.barButtons(), row.buttons);
            EXPECT_EQ(page.guides(), 1);
        }
    }
}

TEST(QorFirmwareUpdatePageTest, GuideFollowsTheLanguage)
{
    const struct
    {
        const char* language;
        const char* startsWith;
    } rows[] = {{"de", "Die Firmware"}, {"en", "Updating the firmware"}, {"zh", "Updating the firmware"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        Page page(AuthRoles::BASIC, QString::fromLatin1(row.language));
        page.controller->onLayOut();
        ASSERT_NE(page.controller->guide(), nullptr);
        auto* grid = page.root->findChild<QGridLayout*>(QStringLiteral("mainGrid"));
        ASSERT_NE(grid->itemAtPosition(0, 0), nullptr);
        EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), page.controller->guide());
        auto* text = page.controller->guide()->findChild<QLabel*>(QStringLiteral("guideText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(QTextDocumentFragment::fromHtml(text->text()).toPlainText().startsWith(QString::fromLatin1(row.startsWith)))
            << text->text().left(80).toStdString();
    }
}

TEST(QorFirmwareUpdatePageTest, EachButtonOpensItsWindow)
{
    Page page(AuthRoles::VELKO_SUPERUSER, QStringLiteral("en"));
    page.controller->onLayOut();
    page.root->findChild<QPushButton*>(QStringLiteral("qorupdateBtn"))->click();
    page.root->findChild<QPushButton*>(QStringLiteral("qorBundleupdateBtn"))->click();
    page.root->findChild<QPushButton*>(QStringLiteral("qorBundleupdateBtn"))->click();
    EXPECT_EQ(page.singles, 1);
    EXPECT_EQ(page.bundles, 2);
}

} // namespace
} // namespace gantrel::basic::controllers
