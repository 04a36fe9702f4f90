/*
 * Starts the running test again as a child under umockdev-run, and inside that child changes the
 * testbed's device tree; the UMOCKDEV_DIR variable tells the two situations apart.
 */
#include "support/connectivity/UmockdevTestbed.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace gantrel::test {

bool UmockdevTestbed::active()
{
    return std::getenv("UMOCKDEV_DIR") != nullptr;
}

int UmockdevTestbed::rerunCurrentTest(const std::string& deviceFile)
{
    // Set only while a test runs, so this must be called from within a test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    // The testbed's preload library comes before a sanitizer runtime; let the runtime accept that.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The link is resolved here, because in the umockdev-run process /proc/self/exe would name
    // that program instead.
    process.start("umockdev-run", {"-d", QString::fromStdString(deviceFile), "--",
                                   QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe")), filter});
    if (!process.waitForStarted(10000)) {
        std::cerr << "umockdev-run cannot be started" << std::endl;
        return -1;
    }
    process.waitForFinished(120000);
    if (process.exitStatus() != QProcess::NormalExit)
        return -2;
    return process.exitCode();
}

void UmockdevTestbed::unplug(const std::string& sysPath)
{
    const char* root = std::getenv("UMOCKDEV_DIR");
    ASSERT_NE(root, nullptr);
    // The strings are joined first: "/devices/x" becomes "sys/devices/x". Appending the absolute
    // path with the / operator would discard root.
    std::filesystem::remove_all(std::filesystem::path(root) / ("sys" + sysPath));
}

} // namespace gantrel::test
