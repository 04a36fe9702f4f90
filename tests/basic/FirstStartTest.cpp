// A first start as the BASIC edition on a fresh preference store, without a deployment file and
// without a bike: the on-screen console holds no line in error colour, and the Quorra product
// page says why it reaches no server (the unset web-service address), not "Internet connection
// needed".
#include "basic/BasicMainController.h"
#include "core/ControllerRegistry.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/console/ConsolePanel.h"
#include "core/console/FXOutputConsole.h"
#include "quorra/QuorraKeys.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QThreadPool>

using namespace gantrel;
using basic::BasicMainController;
using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;

namespace {

class FirstStartTest : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        quorra::QuorraKeys::resetForTesting();
        utility::Secrets::setFilePathForTesting(tempPath(QStringLiteral("home/.velko/deployment.properties")));
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        ServiceGantrelApp::init(); // the program's own console, as the BASIC edition makes it
        m_main = std::make_shared<BasicMainController>();
        m_main->setSlideDuration(5);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        settle();
    }
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone(10000);
        m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        ShellFixture::TearDown();
        utility::OutputConsole::resetForTesting();
        quorra::QuorraKeys::resetForTesting();
        utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath());
    }
    void settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(test::eventually([&] { return !m_main->isAnimationRunning(); }));
        QCoreApplication::processEvents();
    }
    // The console's lines as "kind: text".
    QStringList consoleLines() const
    {
        QStringList lines;
        const auto console = ServiceGantrelApp::getConsole();
        if (!console || !console->getConsoleNode())
            return lines;
        for (const QLabel* line : console->getConsoleNode()->findChildren<QLabel*>())
            if (line->property("consoleKind").isValid() && line != console->getConsoleNode()->barLabel())
                lines << line->property("consoleKind").toString() + QStringLiteral(": ") + line->text();
        return lines;
    }

    std::shared_ptr<BasicMainController> m_main;
    QMainWindow* m_stage = nullptr;
};

} // namespace

TEST_F(FirstStartTest, NoErrorColourAndTheQuorraPageNamesTheUnsetAddress)
{
    ASSERT_TRUE(ServiceGantrelApp::getConsole());
    EXPECT_FALSE(ServiceGantrelApp::getConsole()->isDebug());
    m_main->familyCombo()->setCurrentIndex(1);
    settle();
    ASSERT_EQ(m_main->getLoadedSystem(), ProductFamily::QUORRA);
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return !consoleLines().filter(QStringLiteral("Latest gantrel not checked")).isEmpty();
    })) << consoleLines().join('\n').toStdString();
    // The start's own check for a newer program has ended without a server to ask: said once.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(consoleLines().filter(QStringLiteral("Latest gantrel not checked")).size(), 1);

    const QStringList lines = consoleLines();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^error: "))).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("print: > Quorra keys not loaded: ")).size(), 1)
        << lines.join('\n').toStdString();

    QWidget* page = m_main->getActivePage()->loadedView();
    ASSERT_NE(page, nullptr);
    for (const char* name : {"noInternetTbStack", "noInternetStack"}) {
        const auto* cause = page->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(cause, nullptr) << name;
        EXPECT_EQ(cause->text(), QStringLiteral("Web service address not set (webservice.baseUrl)")) << name;
    }
}
