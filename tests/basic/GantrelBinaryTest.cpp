// The real program on its real single-instance port: a second start while one runs hands over
// and ends at once. Skipped when something else holds the port (another copy, another run).
#include "core/MainPreloader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

constexpr quint16 kInstancePort = 53181;

QProcessEnvironment environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

bool portIsFree()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, kInstancePort);
}

} // namespace

TEST(GantrelBinaryTest, SecondInstanceHandsOverAndEnds)
{
    if (!portIsFree())
        GTEST_SKIP() << "127.0.0.1:" << kInstancePort << " is in use";
    const QString binary = QStringLiteral(GANTREL_TEST_BINARY_DIR "/../src/gantrel");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const gantrel::core::MainPreloader::Timings timings{200, 500, 300, 10};
    ASSERT_FALSE(gantrel::core::MainPreloader::probe(kInstancePort, timings));

    QProcess first;
    first.setProcessEnvironment(environment(home.path()));
    first.start(binary, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gantrel::core::MainPreloader::probe(kInstancePort, timings); }, 15000));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor([&] { out += first.readAllStandardOutput(); return out.contains('\n'); }, 10000)) << out.toStdString();
    EXPECT_TRUE(out.startsWith("Velko Gantrel 2.29")) << out.toStdString();

    QProcess second;
    second.setProcessEnvironment(environment(home.path()));
    second.start(binary, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty()); // it never built a window
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    first.waitForFinished(5000);
}
