// The isolated reruns of the shared test support: the child's verdict (pass, failure with its
// message, skip with its reason) comes back to the parent; a network of its own has a free
// loopback of its own; a folder made read-only in the child is read-only there and writable
// again for everyone else, so no mount leaks out of the child.
#include "support/utility/IsolatedRerun.h"
#include "support/utility/ReadOnlyFolder.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using gantrel::test::IsolatedRerun;
using gantrel::test::Isolation;
using gantrel::test::ReadOnlyFolder;
using Verdict = IsolatedRerun::Verdict;

constexpr char kChildDoes[] = "GANTREL_TEST_CHILD_DOES";

// Sets a variable for the child's environment for the lifetime of the object.
class ChildVariable
{
public:
    ChildVariable(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    ~ChildVariable() { qunsetenv(m_name); }
    ChildVariable(const ChildVariable&) = delete;
    ChildVariable& operator=(const ChildVariable&) = delete;

private:
    const char* m_name;
};

bool canCreateIn(const QString& folder)
{
    QFile file(folder + QStringLiteral("/made"));
    const bool made = file.open(QIODevice::WriteOnly);
    file.remove();
    return made;
}

TEST(IsolatedRerunTest, TheChildsVerdictComesBack)
{
    if (IsolatedRerun::current()) {
        const QByteArray does = qgetenv(kChildDoes);
        if (does == "fail")
            ADD_FAILURE() << "the child failed on purpose";
        else if (does == "skip")
            GTEST_SKIP() << "the child skipped on purpose";
        return;
    }
    const struct
    {
        QByteArray does;
        Verdict verdict;
        const char* report;
    } cases[] = {
        {"pass", Verdict::Passed, ""},
        {"fail", Verdict::Failed, "the child failed on purpose"},
        {"skip", Verdict::Skipped, "the child skipped on purpose"},
    };
    for (const auto& c : cases) {
        const ChildVariable does(kChildDoes, c.does);
        const IsolatedRerun::Outcome outcome = IsolatedRerun::run(Isolation::OwnNetwork);
        if (outcome.verdict == Verdict::Unavailable)
            GTEST_SKIP() << outcome.report.toStdString();
        EXPECT_EQ(outcome.verdict, c.verdict) << c.does.toStdString() << ": " << outcome.report.toStdString();
        EXPECT_TRUE(outcome.report.contains(QLatin1String(c.report))) << outcome.report.toStdString();
    }
}

TEST(IsolatedRerunTest, AnOwnNetworkHasAFreeLoopbackOfItsOwn)
{
    constexpr char kHeldPort[] = "GANTREL_TEST_HELD_PORT";
    if (IsolatedRerun::current() == Isolation::OwnNetwork) {
        // The port the parent holds: nothing answers on it here, and it can be had.
        const auto port = static_cast<quint16>(qEnvironmentVariableIntValue(kHeldPort));
        ASSERT_NE(port, 0);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_FALSE(socket.waitForConnected(3000));
        QTcpServer mine;
        EXPECT_TRUE(mine.listen(QHostAddress::LocalHost, port)) << mine.errorString().toStdString();
        return;
    }
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, 0));
    const ChildVariable port(kHeldPort, QByteArray::number(held.serverPort()));
    GANTREL_TAKE_OVER(IsolatedRerun::run(Isolation::OwnNetwork));
}

TEST(IsolatedRerunTest, AReadOnlyFolderHoldsInsideAndLeavesNothingBehind)
{
    constexpr char kFolder[] = "GANTREL_TEST_SHARED_FOLDER";
    if (IsolatedRerun::current()) {
        // With mounts of its own the parent's folder; as another user a folder of that user's.
        QTemporaryDir own;
        const QString folder = IsolatedRerun::current() == Isolation::OwnMounts ? qEnvironmentVariable(kFolder)
                                                                                : own.path();
        ASSERT_FALSE(folder.isEmpty());
        {
            const ReadOnlyFolder readOnly(folder);
            ASSERT_TRUE(readOnly.holds()) << readOnly.error().toStdString();
            EXPECT_FALSE(canCreateIn(folder));
        }
        EXPECT_TRUE(canCreateIn(folder));
        // As a test that dies would, leave one mounted: it goes with the child's namespace.
        if (IsolatedRerun::current() == Isolation::OwnMounts) {
            static const ReadOnlyFolder* const left = new ReadOnlyFolder(folder);
            EXPECT_TRUE(left->holds());
        }
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        const ChildVariable shared(kFolder, QFile::encodeName(folder.path()));
        const IsolatedRerun::Outcome outcome = ReadOnlyFolder::whereTheyHold();
        if (outcome.verdict == Verdict::RunHere) {
            // A user for whom permission bits hold: the folder is made read-only right here.
            const ReadOnlyFolder readOnly(folder.path());
            ASSERT_TRUE(readOnly.holds()) << readOnly.error().toStdString();
            EXPECT_FALSE(canCreateIn(folder.path()));
        } else {
            if (outcome.verdict == Verdict::Unavailable)
                GTEST_SKIP() << outcome.report.toStdString();
            EXPECT_EQ(outcome.verdict, Verdict::Passed) << outcome.report.toStdString();
        }
    }
    // Whatever the child mounted went with it.
    EXPECT_TRUE(canCreateIn(folder.path()));
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    EXPECT_FALSE(mounts.readAll().contains(QFile::encodeName(folder.path())));
}

} // namespace
