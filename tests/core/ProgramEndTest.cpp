// The program's end while a process is inside a step: closing the main window ends the run
// (stopped, its end hook run) before the program's objects go, so nothing of the run is left
// to reach the main controller, the devices or the shared pool after they are gone.
#include "controllers/TestMainControllers.h"
#include "process/ScriptedProcess.h"

#include "core/ServiceGantrelApp.h"
#include "support/core/ShellFixture.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QMainWindow>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace gantrel::core {
namespace {

using controllers::test::PlainMainController;
using test::ScriptedProcess;
using test::StepScript;

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class ProgramEndTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        utility::Secrets::setFilePathForTesting(tempPath(QStringLiteral("home/.velko/deployment.properties")));
        ServiceGantrelApp::setup(GantrelVariant::BASIC, auth::AuthRoles::BASIC);
    }
    void TearDown() override
    {
        // The closed main window asked the application to quit: a short run of its own loop
        // takes that request, so no later event loop of this process returns at once.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        utility::OutputConsole::resetForTesting();
        utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath());
        ShellFixture::TearDown();
    }
};

TEST_F(ProgramEndTest, ClosingTheMainWindowEndsARunInsideAStepBeforeTheControllerGoes)
{
    StepScript waiting;
    waiting.number = 1;
    waiting.name = QStringLiteral("WRITING");
    waiting.waitsForStop = true;
    auto process = process::ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{waiting}, true);
    std::atomic<bool> endSawTheProgram{false};
    process->onEnd = [&](ScriptedProcess&) {
        endSawTheProgram.store(ServiceGantrelApp::getMainController() != nullptr
                               && QThreadPool::globalInstance() != nullptr);
    };

    // Once the main window shows: the run starts, is inside its step, and the window is closed.
    bool started = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QMainWindow* stage = ServiceGantrelApp::getPrimaryStage();
        if (started || !stage || !ServiceGantrelApp::hasScene() || !stage->isVisible())
            return;
        started = true;
        closer.stop();
        ASSERT_TRUE(process->startProcess(false, {}));
        ASSERT_TRUE(test::eventually([&] { return !process->ran().empty(); }));
        stage->close();
    });
    closer.start(10);

    ServiceGantrelApp::StartOptions options;
    options.instancePort = freePort();
    ASSERT_NE(options.instancePort, 0);
    const int status = ServiceGantrelApp::start(std::make_shared<PlainMainController>(), options);

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(started);
    EXPECT_FALSE(process->isRunning());
    EXPECT_TRUE(process->isStopped());
    EXPECT_EQ(process->hooks(), std::vector<QString>{QStringLiteral("interrupted")});
    EXPECT_TRUE(endSawTheProgram.load());
    EXPECT_EQ(ServiceGantrelApp::getMainController(), nullptr);
}

} // namespace
} // namespace gantrel::core
