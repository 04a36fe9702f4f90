// A bike on the TCP CAN simulator, run as a program of its own, is recognised once the Quorra
// system is bound to the simulator: the motor comes into application mode and its production
// data is read across the simulated bus.
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/QuorraModuleFixture.h"

#include "connectivity/CANManager.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "quorra/QorSystem.h"
#include "quorra/motor/Motor.h"
#include "utility/OutputConsole.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace gantrel::test::quorra {
namespace {

using connectivity::CanConfig;

TEST(QorSystemTcpSimulatorTest, ABikeOnTheSimulatorIsRecognisedOnceTheSystemIsBoundToIt)
{
    utility::OutputConsole::resetForTesting();
    auto console = std::make_shared<CapturingConsole>();
    utility::OutputConsole::init(console);
    const QString simbike = QStringLiteral(GANTREL_TEST_BINARY_DIR "/support/gantrel_simbike");
    ASSERT_TRUE(QFileInfo(simbike).isExecutable()) << "build the target gantrel_simbike";

    connectivity::CANManager manager(connectivity::CANManager::Dependencies{});
    auto server = std::make_shared<connectivity::tcp::CANBroadcastServer>(CanConfig::CLASSIC, 0);
    ASSERT_TRUE(server->start());
    {
        gantrel::quorra::QorSystem system(gantrel::quorra::QorSystem::Options{false, &manager, {}, {}});
        system.forceSetCANInterface(server);

        QProcess bike;
        bike.start(simbike, {QString::number(server->port())});
        ASSERT_TRUE(bike.waitForReadyRead(10000)) << bike.readAllStandardError().toStdString();
        EXPECT_TRUE(bike.readAllStandardOutput().contains("ready"));

        ASSERT_TRUE(eventually([&] { return system.isConnected(); }));
        EXPECT_TRUE(system.getMotor()->isAppConnected());
        ASSERT_TRUE(eventually([&] { return system.getMotor()->getSerialNumber().has_value(); }));
        EXPECT_EQ(system.getMotor()->getSerialNumber(), QStringLiteral("1234567890123456"));

        bike.closeWriteChannel();
        EXPECT_TRUE(bike.waitForFinished(5000));
        EXPECT_EQ(bike.exitCode(), 0);
    }
    server->stop();
    utility::OutputConsole::resetForTesting();
}

} // namespace
} // namespace gantrel::test::quorra
