// The simulated Kovanta bike as a program of its own on the TCP CAN simulator: once the Kovanta
// system is bound to the simulator every component comes into its application, and a read on an
// authenticated request is answered across the process boundary (both sides hold the same
// made-up keys, the program through its deployment file).
#include "connectivity/CANManager.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "kovanta/ChallengeStore.h"
#include "kovanta/KovantaSystem.h"
#include "kovanta/TorqueSensor.h"
#include "kovanta/VCU.h"
#include "kovanta/parameters/Parameters.h"
#include "kovanta/parameters/Reader.h"
#include "support/kovanta/KovantaTestEnvironment.h"
#include "support/kovanta/TcpKovantaBike.h"
#include "support/kovanta/TestKovantaParameter.h"
#include "support/utility/Eventually.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using gantrel::connectivity::CanConfig;
using gantrel::kovanta::ChallengeStore;
using gantrel::kovanta::KovantaModule;
using gantrel::kovanta::KovantaSystem;
using gantrel::kovanta::ModuleState;
using gantrel::kovanta::parameters::Parameters;
using gantrel::kovanta::parameters::Reader;
using gantrel::test::eventually;
using gantrel::test::kovanta::KovantaTestEnvironment;
using gantrel::test::kovanta::TcpKovantaBike;
using gantrel::test::kovanta::TestKovantaParameter;

namespace {

TEST(KovantaSystemTcpSimulatorTest, TheBikeProgramIsRecognisedAndAnswersAuthenticatedReads)
{
    KovantaTestEnvironment env;
    const QString simbike = QStringLiteral(GANTREL_TEST_BINARY_DIR "/support/gantrel_simbike");
    ASSERT_TRUE(QFileInfo(simbike).isExecutable()) << "build the target gantrel_simbike";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".velko")));
    QFile deployment(home.filePath(QStringLiteral(".velko/deployment.properties")));
    ASSERT_TRUE(deployment.open(QIODevice::WriteOnly));
    deployment.write(env.keys().deploymentText());
    deployment.close();
    deployment.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    gantrel::connectivity::CANManager manager(gantrel::connectivity::CANManager::Dependencies{});
    auto server = std::make_shared<gantrel::connectivity::tcp::CANBroadcastServer>(CanConfig::KOVANTA, 0);
    ASSERT_TRUE(server->start());
    {
        KovantaSystem system(KovantaSystem::Options{std::chrono::milliseconds(100), &manager, {}});
        system.forceSetCANInterface(server);

        QProcess bike;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        bike.setProcessEnvironment(environment);
        bike.start(simbike, {QStringLiteral("--family"), QStringLiteral("kovanta"), QString::number(server->port())});
        ASSERT_TRUE(bike.waitForReadyRead(10000)) << bike.readAllStandardError().toStdString();
        EXPECT_TRUE(bike.readAllStandardOutput().contains("ready"));

        for (KovantaModule *module : system.modules())
            ASSERT_TRUE(eventually([&] {
                module->updateConnected();
                return module->getState() == ModuleState::APP_CONNECTED;
            })) << toString(module->getDeviceRole()).toStdString();

        // The serial-number parameter asked for on the authenticated long request.
        ASSERT_TRUE(eventually([] { return ChallengeStore::global().roleEntry(5).has_value(); }));
        TestKovantaParameter serial(0x10, 16, {true, false, true, false}, "Serial");
        Parameters parameters = Reader().add(serial).build();
        ASSERT_TRUE(system.getVCU()->readParameters(parameters));
        const QByteArray value = std::get<QByteArray>(parameters.getReadValue(serial));
        TcpKovantaBike named(0, {});
        EXPECT_EQ(QString::fromLatin1(value.left(16)), named.serialOf(QStringLiteral("vcu")));

        bike.closeWriteChannel();
        EXPECT_TRUE(bike.waitForFinished(5000));
        EXPECT_EQ(bike.exitCode(), 0);
        system.forceSetCANInterface(nullptr);
    }
    server->stop();
}

} // namespace
