// The about window driving a whole remote-support session as a customer would: the hidden
// trigger, the name, CONTINUE, the user id, the supporter's request, ACCEPT, chat both ways,
// and closing the window, against the Python service peer and the simulated bike. With
// GANTREL_SCREENSHOT_DIR set, each step is saved as a PNG there (for a look under Xvfb).
#include "RemoteSessionFixture.h"

#include "core/ServiceGantrelApp.h"
#include "core/controllers/AboutDialogController.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace remotetest;
using gantrel::core::controllers::AboutDialogController;
using gantrel::core::remote::Util;

namespace {

class AboutDialogRemoteSessionTest : public RemoteSessionFixture
{
protected:
    void shoot(QWidget* window, const QString& name)
    {
        const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        window->grab().save(QDir(dir).filePath(name + ".png"));
    }

    bool waitForStep(AboutDialogController& controller, const char* step)
    {
        return QTest::qWaitFor([&] { return controller.visibleStep()->objectName() == QLatin1String(step); }, 15000);
    }
};

} // namespace

TEST_F(AboutDialogRemoteSessionTest, ACustomerRunsAWholeSession)
{
    makeClient(settings());
    AboutDialogController::Context context;
    context.role = gantrel::core::auth::AuthRoles::BASIC;
    context.version = QStringLiteral("3.1.4");
    try {
        context.bundle = gantrel::core::ServiceGantrelApp::getCoreBundle();
    } catch (...) {
    }
    context.client = m_client;
    auto controller = std::make_unique<AboutDialogController>(context);
    std::unique_ptr<QWidget> window(controller->createView());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    shoot(window.get(), "1-about");

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(controller->velkoLogo(), Qt::LeftButton);
    ASSERT_TRUE(controller->isPanelOpen());
    QTest::keyClicks(controller->clientNameTextField(), QStringLiteral("Anna"));
    shoot(window.get(), "2-name");
    QTest::keyClick(controller->clientNameTextField(), Qt::Key_Return);

    ASSERT_TRUE(waitForStep(*controller, "showIDStepVBox"));
    const QString clientId = m_client->getRegisteredUser()->id;
    EXPECT_EQ(controller->clientIDLbl()->text(), clientId);
    shoot(window.get(), "3-user-id");

    m_peer->setSession(sessionJson("s1", "e1", clientId));
    ASSERT_TRUE(waitForStep(*controller, "grantPermissionStepVBox"));
    EXPECT_EQ(controller->supportNameLbl(0)->text(), QStringLiteral("Eve"));
    shoot(window.get(), "4-request");
    auto* accept = window->findChild<QPushButton*>(QStringLiteral("acceptRequestButton"));
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);

    ASSERT_TRUE(waitForStep(*controller, "chatBox"));
    EXPECT_TRUE(m_client->parasiteCAN()->isRelayActive());
    m_peer->send(Util::encodeChatMessage(QStringLiteral("Hello Anna, I am looking at your bike."), kNow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->chatContent()->findChildren<QLabel*>().size() == 1; }, 10000));
    QTest::keyClicks(controller->chatInput(), QStringLiteral("Thanks, the motor stops at 20 km/h."));
    QTest::keyClick(controller->chatInput(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->chatContent()->findChildren<QLabel*>().size() == 2; }, 10000));
    EXPECT_TRUE(nextFrame(10s, "04").size() > 18);
    const auto lines = controller->chatContent()->findChildren<QLabel*>();
    EXPECT_TRUE(lines[0]->text().contains(QStringLiteral("Eve >> Hello Anna")));
    EXPECT_TRUE(lines[1]->text().contains(QStringLiteral("Anna >> Thanks")));
    shoot(window.get(), "5-chat");

    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_client->isRunning(); }, 10000));
    EXPECT_EQ(m_system->getCANIf(), m_bike->toolEnd());
}
