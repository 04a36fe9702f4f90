#include "support/utility/IsolatedRerun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gantrel::test {

namespace {

constexpr char kVariable[] = "GANTREL_TEST_ISOLATION";
// The child's status when it could not be isolated (it never reached the test program).
constexpr int kNotIsolated = 125;
// Inside CTest's limit of 300 s for the whole test.
constexpr int kLimitMs = 270000;

const char* nameOf(Isolation isolation)
{
    switch (isolation) {
    case Isolation::OwnNetwork:
        return "own-network";
    case Isolation::OwnMounts:
        return "own-mounts";
    case Isolation::Unprivileged:
        return "unprivileged";
    }
    return "";
}

// What the child does between fork and exec may only call async-signal-safe functions: plain
// system calls, with every text prepared by the parent.
std::size_t length(const char* text)
{
    std::size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

void say(const char* text)
{
    (void)!::write(STDERR_FILENO, text, length(text));
}

[[noreturn]] void giveUp(const char* step)
{
    const int error = errno;
    char digits[12];
    int n = 0;
    for (int e = error > 0 ? error : 0; n == 0 || e > 0; e /= 10)
        digits[n++] = static_cast<char>('0' + e % 10);
    say("isolation: ");
    say(step);
    say(" failed (errno ");
    while (n > 0)
        (void)!::write(STDERR_FILENO, &digits[--n], 1);
    say(")\n");
    ::_exit(kNotIsolated);
}

bool writeFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto size = static_cast<ssize_t>(length(text));
    const bool ok = ::write(fd, text, static_cast<std::size_t>(size)) == size;
    ::close(fd);
    return ok;
}

// The identity maps of a user namespace made by a user without privileges: that user is root
// inside, as far as the namespace's own network and mounts go.
struct UserMaps
{
    std::array<char, 48> uid{};
    std::array<char, 48> gid{};
};

UserMaps userMaps()
{
    UserMaps maps;
    std::snprintf(maps.uid.data(), maps.uid.size(), "0 %u 1\n", static_cast<unsigned>(::geteuid()));
    std::snprintf(maps.gid.data(), maps.gid.size(), "0 %u 1\n", static_cast<unsigned>(::getegid()));
    return maps;
}

void enterNamespaces(int flags, bool asRoot, const UserMaps& maps)
{
    if (asRoot) {
        if (::unshare(flags) != 0)
            giveUp(flags == CLONE_NEWNET ? "unshare(CLONE_NEWNET)" : "unshare(CLONE_NEWNS)");
        return;
    }
    if (::unshare(CLONE_NEWUSER | flags) != 0)
        giveUp("unshare(CLONE_NEWUSER) with a new namespace");
    if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", maps.uid.data())
        || !writeFile("/proc/self/gid_map", maps.gid.data()))
        giveUp("mapping the user into its namespace");
}

void bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        giveUp("a socket in the new network namespace");
    ifreq request{};
    std::memcpy(request.ifr_name, "lo", 3);
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        giveUp("reading the loopback's flags");
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        giveUp("bringing the loopback up");
    ::close(fd);
}

// Prepares, in the parent, what the child does before it becomes the test program again; sets
// unavailable instead when the machine cannot offer the isolation at all.
std::function<void()> isolationOf(Isolation isolation, QString& unavailable)
{
    const bool asRoot = ::geteuid() == 0;
    const UserMaps maps = userMaps();
    switch (isolation) {
    case Isolation::OwnNetwork:
        return [asRoot, maps] {
            enterNamespaces(CLONE_NEWNET, asRoot, maps);
            bringLoopbackUp();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        };
    case Isolation::OwnMounts:
        return [asRoot, maps] {
            enterNamespaces(CLONE_NEWNS, asRoot, maps);
            // Nothing mounted here propagates back to the machine's namespace.
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                giveUp("making the mounts private");
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        };
    case Isolation::Unprivileged: {
        const passwd* nobody = ::getpwnam("nobody");
        if (!asRoot || nobody == nullptr) {
            unavailable = asRoot ? QStringLiteral("there is no user \"nobody\"")
                                 : QStringLiteral("only root can become another user");
            return {};
        }
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        return [uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                giveUp("becoming the user \"nobody\"");
            // After the change of user, which clears it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        };
    }
    }
    return {};
}

// The lines of the child's run that say why its test skipped.
QString skipReason(const QString& output)
{
    const qsizetype run = output.indexOf(QLatin1String("[ RUN      ]"));
    const qsizetype skipped = output.indexOf(QLatin1String("[  SKIPPED ]"), run);
    if (run < 0 || skipped < 0)
        return output;
    const qsizetype from = output.indexOf(QLatin1Char('\n'), run) + 1;
    return output.mid(from, skipped - from).trimmed();
}

} // namespace

std::optional<Isolation> IsolatedRerun::current()
{
    const QByteArray value = qgetenv(kVariable);
    for (Isolation isolation : {Isolation::OwnNetwork, Isolation::OwnMounts, Isolation::Unprivileged})
        if (value == nameOf(isolation))
            return isolation;
    return std::nullopt;
}

IsolatedRerun::Outcome IsolatedRerun::run(Isolation isolation)
{
    if (current())
        return {Verdict::RunHere, {}};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr)
        return {Verdict::Failed, QStringLiteral("an isolated run needs a running test")};
    QString unavailable;
    const std::function<void()> isolate = isolationOf(isolation, unavailable);
    if (!isolate)
        return {Verdict::Unavailable,
                QStringLiteral("no isolation \"%1\" here: %2").arg(QLatin1String(nameOf(isolation)), unavailable)};

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kVariable), QLatin1String(nameOf(isolation)));
    for (const char* variable :
         {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_FILTER", "GTEST_REPEAT"})
        environment.remove(QLatin1String(variable));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier(isolate);
    // The program's own folder (CTest's working folder for it): the parent's may be a test's
    // temporary folder that is gone by now, and GoogleTest cannot start without one.
    child.setWorkingDirectory(QCoreApplication::applicationDirPath());
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()));
    child.start(QCoreApplication::applicationFilePath(), {filter, QStringLiteral("--gtest_color=no")});
    if (!child.waitForStarted(10000))
        return {Verdict::Unavailable, QStringLiteral("the isolated child did not start: ") + child.errorString()};
    const bool ended = child.waitForFinished(kLimitMs);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    const QString where = QStringLiteral("the test's isolated run (%1)").arg(QLatin1String(nameOf(isolation)));
    if (!ended)
        return {Verdict::Failed, where + QStringLiteral(" did not end in %1 s:\n").arg(kLimitMs / 1000) + output};
    if (child.exitStatus() != QProcess::NormalExit)
        return {Verdict::Failed, where + QStringLiteral(" crashed:\n") + output};
    if (child.exitCode() == kNotIsolated && output.startsWith(QLatin1String("isolation: ")))
        return {Verdict::Unavailable,
                QStringLiteral("no isolation \"%1\" here: %2").arg(QLatin1String(nameOf(isolation)), output.trimmed())};
    const bool ranOne = output.contains(QLatin1String("[==========] 1 test from 1 test suite ran."));
    if (ranOne && child.exitCode() == 0 && output.contains(QLatin1String("[  PASSED  ] 1 test.")))
        return {Verdict::Passed, {}};
    if (ranOne && child.exitCode() == 0 && output.contains(QLatin1String("[  SKIPPED ] 1 test")))
        return {Verdict::Skipped, where + QStringLiteral(" skipped: ") + skipReason(output)};
    return {Verdict::Failed, where + QStringLiteral(" failed with status %1:\n").arg(child.exitCode()) + output};
}

} // namespace gantrel::test
