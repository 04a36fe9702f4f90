// The Kovanta firmware update page: KV1 UPDATE opens a fresh update window through the
// program's opener each time; the bundle update stays disabled and does nothing.
#include "basic/controllers/KovantaFirmwareUpdateController.h"

#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "support/core/ShellFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace gantrel::basic::controllers {
namespace {

using core::auth::AuthRoles;

// Loads the real page controller with its view, presses its buttons with simulated mouse clicks
// and looks for the result among the application's top-level widgets. A test calls open() first,
// since the button lookups and the page pointer are empty until then. The update dialogs do not
// belong to the fixture, so updateWindows() finds them by what they contain. The role and the
// top-level widgets are shared by the whole process, which is why TearDown() closes the dialogs
// and puts the role back.
class KovantaFirmwareUpdatePageTest : public test::ShellFixture
{
protected:
    void TearDown() override
    {
        // The view goes before the controller, because it was loaded with a raw pointer to that
        // controller.
        m_root.reset();
        m_page.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                w->close();
        // A dialog that deletes itself on close only queues the deletion. No event loop runs here,
        // so the queue is delivered by hand before the next test lists the windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::ServiceGantrelApp::setRole(AuthRoles::BASIC);
        ShellFixture::TearDown();
    }
    void open(AuthRoles role)
    {
        core::ServiceGantrelApp::setRole(role);
        KovantaFirmwareUpdateController::registerViews(m_loader);
        m_page = std::make_unique<KovantaFirmwareUpdateController>();
        m_root.reset(m_loader.load(KovantaFirmwareUpdateController::VIEW, m_page.get(),
                                   core::helpers::MessageBundle::parse("kv1_fw_update.kv1_update=KV1 UPDATE\n", "en")));
        m_root->show();
        m_page->onLayOut();
    }
    QPushButton* button(const char* name) const { return m_root->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // The update windows on screen.
    static QList<QDialog*> updateWindows()
    {
        QList<QDialog*> found;
        // A dialog that is closed but not yet deleted is still a top-level widget; the visibility
        // test keeps it out of the count.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w);
                dialog && dialog->isVisible() && dialog->findChild<QWidget*>(QStringLiteral("kovantaFirmwareUpdaterRoot")))
                found.append(dialog);
        return found;
    }

    core::ViewLoader m_loader;
    std::unique_ptr<KovantaFirmwareUpdateController> m_page;
    std::unique_ptr<QWidget> m_root;
};

TEST_F(KovantaFirmwareUpdatePageTest, EachClickOpensAFreshWindowOnItsStartPanel)
{
    open(AuthRoles::VELKO_SUPERUSER);
    EXPECT_EQ(button("kv1UpdateBtn")->text(), QStringLiteral("KV1 UPDATE"));
    QTest::mouseClick(button("kv1UpdateBtn"), Qt::LeftButton);
    auto windows = updateWindows();
    ASSERT_EQ(windows.size(), 1);
    // A QPointer turns null when its object is destroyed, so the test can tell a deleted window
    // from one that is merely hidden.
    QPointer<QDialog> first = windows.front();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("KV1 Firmware Update"));
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    // The first window is left on another choice and closed: it goes.
    first->findChild<QComboBox*>(QStringLiteral("moduleSelectionCombo"))->setCurrentIndex(3);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QTest::mouseClick(button("kv1UpdateBtn"), Qt::LeftButton);
    windows = updateWindows();
    ASSERT_EQ(windows.size(), 1);
    QDialog* second = windows.front();
    EXPECT_EQ(second->findChild<QStackedWidget*>(QStringLiteral("panels"))->currentWidget()->objectName(),
              QStringLiteral("startContainer"));
    // The first window was left on index 3, so finding VCU_B here shows that the choice was not
    // carried over.
    EXPECT_EQ(second->findChild<QComboBox*>(QStringLiteral("moduleSelectionCombo"))->currentText(), QStringLiteral("VCU_B"));
    EXPECT_FALSE(second->findChild<QPushButton*>(QStringLiteral("startBtn"))->isEnabled());
}

TEST_F(KovantaFirmwareUpdatePageTest, TheBundleUpdateStaysDisabledAndDoesNothing)
{
    for (AuthRoles role : {AuthRoles::BASIC, AuthRoles::OEM, AuthRoles::VELKO_PRODUCTION, AuthRoles::VELKO_SUPERUSER,
                           AuthRoles::VELKO_SERVICE}) {
        SCOPED_TRACE(int(role));
        open(role);
        int opened = 0;
        // The counter replaces the opener, so a click that reaches it raises opened and builds no
        // window.
        m_page->setOpener([&] { ++opened; });
        QPushButton* bundle = button("kv1BundleUpdateBtn");
        // Laid out again on a later visit: still disabled.
        m_page->onLayOut();
        EXPECT_FALSE(bundle->isEnabled());
        EXPECT_TRUE(bundle->isVisibleTo(m_root.get()));
        QTest::mouseClick(bundle, Qt::LeftButton);
        // A disabled button swallows the click above, so the handler is also called directly to
        // show that it does nothing by itself.
        m_page->promptKovantaBundleUpdateFirmware();
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(updateWindows().isEmpty());
        // The single-module update is there for every one of these roles.
        QTest::mouseClick(button("kv1UpdateBtn"), Qt::LeftButton);
        // One click gives exactly one call, which also proves that the counter works and that the
        // zero above means something.
        EXPECT_EQ(opened, 1);
        // The grid stays empty; the page is never unloaded.
        EXPECT_EQ(m_root->findChild<QGridLayout*>(QStringLiteral("mainGrid"))->count(), 0);
        EXPECT_FALSE(m_page->onUnLoad());
        EXPECT_EQ(m_page->getPageTitle(), QString(""));
    }
}

} // namespace
} // namespace gantrel::basic::controllers
