#include "utility/NativeUtils.h"

#include "support/utility/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

using gantrel::utility::NativeUtils;
using OS = NativeUtils::OS;
using ARCH = NativeUtils::ARCH;

namespace {

std::uint64_t bytes5(int a, int b, int c, int d, int e)
{
    return (std::uint64_t(a) << 32) | (std::uint64_t(b) << 24) | (std::uint64_t(c) << 16) | (std::uint64_t(d) << 8)
           | std::uint64_t(e);
}
std::uint64_t bytes4(int a, int b, int c, int d)
{
    return (std::uint64_t(a) << 24) | (std::uint64_t(b) << 16) | (std::uint64_t(c) << 8) | std::uint64_t(d);
}

} // namespace

TEST(NativeUtilsTest, PacksVersionTexts)
{
    struct Case
    {
        std::uint64_t (*pack)(const QString&);
        const char* text;
        std::uint64_t packed;
    };
    const Case cases[] = {
        {NativeUtils::constructQuorraVersion, "1.2", bytes4(1, 2, 0x80, 0)},
        {NativeUtils::constructQuorraVersion, "v1.2-rc3-5-gabc123-dirty", bytes4(1, 2, 0x43, 5)},
        {NativeUtils::constructQuorraVersion, "4.10-300", bytes4(4, 10, 0x80, 0xFF)},
        {NativeUtils::constructQuorraVersion, "1.2.3", 0},
        {NativeUtils::constructQuorraVersion, "1.2-5-rc3", 0}, // parts out of order
        {NativeUtils::constructQuorraVersion, "1.2-rc17", bytes4(1, 2, 0x01, 0)},
        {NativeUtils::constructGantrelVersion, "1.4.2", bytes5(1, 4, 2, 0x80, 0)},
        {NativeUtils::constructGantrelVersion, "1.4", bytes5(1, 4, 0, 0x80, 0)},
        {NativeUtils::constructGantrelVersion, "2.0.1_RC2", bytes5(2, 0, 1, 0x02, 0)},
        {NativeUtils::constructGantrelVersion, "1.4.2-7-dirty", bytes5(1, 4, 2, 0xC0, 7)},
        {NativeUtils::constructGantrelVersion, "  V2.29  ", bytes5(2, 29, 0, 0x80, 0)},
        {NativeUtils::constructGantrelVersion, "1.4-7-rc1", 0},
        {NativeUtils::constructGantrelVersion, "1.99999999999", bytes5(1, 0, 0, 0x80, 0)}, // too long: 0
        {NativeUtils::constructGantrelVersion, "1.2-rc99999999999", bytes5(1, 2, 0, 0, 0)},
        {NativeUtils::constructGantrelVersion, "release", 0},
        {NativeUtils::constructQuorraTPVersion, "v1.2.3", bytes4(1, 2, 0, 3)},
        {NativeUtils::constructQuorraTPVersion, "2.10.513", bytes4(2, 10, 2, 1)},
        {NativeUtils::constructQuorraTPVersion, "V1.2", 0},
        {NativeUtils::constructQuorraTPVersion, " 1.2", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pack(QString::fromUtf8(c.text)), c.packed) << c.text;
}

TEST(NativeUtilsTest, UnpacksVersionsAndKeepsTheirOrder)
{
    EXPECT_EQ(NativeUtils::parseGantrelVersion(bytes5(1, 4, 0, 0x80, 0)), "1.4");
    EXPECT_EQ(NativeUtils::parseGantrelVersion(bytes5(2, 0, 1, 0x02, 0)), "2.0.1-RC2");
    EXPECT_EQ(NativeUtils::parseGantrelVersion(bytes5(1, 4, 2, 0xC0, 7)), "1.4.2-7-dirty");
    EXPECT_EQ(NativeUtils::parseQuorraVersion(bytes4(1, 2, 0x43, 5)), "1.2-RC3-5-dirty");
    EXPECT_EQ(NativeUtils::parseQuorraTPVersion(bytes4(2, 10, 2, 1)), "2.10.513");
    EXPECT_EQ(NativeUtils::parseQuorraTPVersion(bytes4(1, 2, 0, 0)), "1.2.0");

    for (const char* text : {"1.0", "2.29.1", "3.1.4-RC5", "7.0-12-dirty", "1.2-RC3"})
        EXPECT_EQ(NativeUtils::parseGantrelVersion(NativeUtils::constructGantrelVersion(text)), text);
    const auto q = NativeUtils::constructQuorraVersion;
    EXPECT_GT(q("1.2"), q("1.2-rc3"));
    EXPECT_GT(q("1.3"), q("1.2"));
    EXPECT_GT(q("1.3-rc1"), q("1.2"));
    EXPECT_GT(q("1.2-rc3"), q("1.2-rc2"));
}

TEST(NativeUtilsTest, PlatformFromProcessFacts)
{
    struct Case
    {
        NativeUtils::ProcessFacts facts;
        const char* text;
        NativeUtils::Platform record;
    };
    const Case cases[] = {
        {{"", "Linux", "amd64", "", ""}, "linux-x86_64", {OS::LINUX, ARCH::X86_64}},
        {{"", "Linux", "aarch64", "", ""}, "linux-aarch64", {OS::LINUX, ARCH::AARCH_64}},
        {{"", "Windows 10", "amd64", "", ""}, "windows-x86_64", {OS::WINDOWS, ARCH::X86_64}},
        {{"", "Mac OS X", "x86_64", "", ""}, "macosx-x86_64", {OS::MACOSX, std::nullopt}},
        {{"", "Darwin", "arm64", "", ""}, "macosx-aarch64", {OS::MACOSX, ARCH::AARCH_64}},
        {{"", "Linux", "i686", "", ""}, "linux-x86_32", {OS::LINUX, ARCH::X86_32}},
        {{"", "Linux", "arm", "gnueabihf", ""}, "linux-armhf", {OS::LINUX, ARCH::ARM_HF}},
        {{"", "Linux", "arm", "", "/usr/lib/arm-linux-gnueabihf"}, "linux-armhf", {OS::LINUX, ARCH::ARM_HF}},
        {{"", "Linux", "armv7l", "", ""}, "linux-arm", {OS::LINUX, ARCH::ARM}},
        {{"Dalvik", "Linux", "aarch64", "", ""}, "android-aarch64", {OS::ANDROID, ARCH::AARCH_64}},
        {{"RoboVM", "Darwin", "x86_64", "", ""}, "ios-arm", {OS::IOS, ARCH::ARM}},
        {{"", "FreeBSD", "riscv64", "", ""}, "freebsd-riscv64", {std::nullopt, std::nullopt}},
        {{"", " Linux", "amd64", "", ""}, " linux-x86_64", {OS::LINUX, ARCH::X86_64}}, // blank at 0 kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeUtils::getPlatform(c.facts), c.text) << c.text;
        EXPECT_TRUE(NativeUtils::platform(c.facts) == c.record) << c.text;
    }
#if defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(NativeUtils::getPlatform(), "linux-x86_64");
    EXPECT_TRUE(NativeUtils::currentPlatform() == (NativeUtils::Platform{OS::LINUX, ARCH::X86_64}));
#endif
}

TEST(NativeUtilsTest, WorkingFolderIsMadeInHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto made = NativeUtils::createCacheFolder(home.path());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, home.path() + "/.velko");
    EXPECT_TRUE(QFileInfo(*made).isDir());
    EXPECT_EQ(NativeUtils::createCacheFolder(home.path()), made); // exists: returned as it is
}

TEST(NativeUtilsTest, WorkingFolderFallsBackWhenHomeIsReadOnly)
{
    // A home where nothing can be made: a fresh ".velko*" folder in the temporary directory.
    GANTREL_TAKE_OVER(gantrel::test::ReadOnlyFolder::whereTheyHold());
    QTemporaryDir locked;
    ASSERT_TRUE(locked.isValid());
    std::optional<QString> fallback;
    {
        const gantrel::test::ReadOnlyFolder readOnly(locked.path());
        ASSERT_TRUE(readOnly.holds()) << readOnly.error().toStdString();
        fallback = NativeUtils::createCacheFolder(locked.path());
    }
    ASSERT_TRUE(fallback.has_value());
    EXPECT_TRUE(QFileInfo(*fallback).isDir());
    EXPECT_TRUE(QFileInfo(*fallback).fileName().startsWith(".velko"));
    EXPECT_EQ(QFileInfo(*fallback).path(), QDir::tempPath()); // not in the home
    QDir(*fallback).removeRecursively();
}

TEST(NativeUtilsTest, WorkingFolderFallsBackWhenTheNameIsTaken)
{
    // A file where the folder should be cannot become the folder (also as root).
    QTemporaryDir home;
    QFile blocker(home.path() + "/.velko");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto fallback = NativeUtils::createCacheFolder(home.path());
    ASSERT_TRUE(fallback.has_value());
    EXPECT_TRUE(QFileInfo(*fallback).isDir());
    EXPECT_TRUE(QFileInfo(*fallback).fileName().startsWith(".velko"));
    EXPECT_NE(*fallback, home.path() + "/.velko");
    QDir(*fallback).removeRecursively();
}
