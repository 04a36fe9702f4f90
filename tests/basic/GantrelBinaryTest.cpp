// The real program: a second start while one runs hands over and ends at once.
#include "core/MainPreloader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment environment(const QString& home, quint16 port)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("GANTREL_INSTANCE_PORT", QString::number(port));
    return env;
}

} // namespace

TEST(GantrelBinaryTest, SecondInstanceHandsOverAndEnds)
{
    const QString binary = QStringLiteral(GANTREL_TEST_BINARY_DIR "/../src/gantrel");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QProcess first;
    first.setProcessEnvironment(environment(home.path(), port));
    first.start(binary, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    const gantrel::core::MainPreloader::Timings timings{200, 500, 300, 10};
    QTRY_VERIFY_WITH_TIMEOUT(gantrel::core::MainPreloader::probe(port, timings), 15000);
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += first.readAllStandardOutput(), out.contains('\n')), 10000);
    EXPECT_TRUE(out.startsWith("Velko Gantrel 2.29")) << out.toStdString();

    QProcess second;
    second.setProcessEnvironment(environment(home.path(), port));
    second.start(binary, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty()); // it never built a window
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    first.waitForFinished(5000);
}
