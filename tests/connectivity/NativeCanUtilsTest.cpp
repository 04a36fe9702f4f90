#include "connectivity/socketcan/NativeCanUtils.h"

#include "support/connectivity/FakeCommandRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace gantrel::connectivity;
using namespace gantrel::connectivity::socketcan;
using gantrel::test::FakeCommandRunner;
using State = NativeCanUtils::InterfaceState;
using Vendor = USBDeviceType::USBDeviceVendor;

namespace {

// "ip -det link show" answers in iproute2's layout.
const std::vector<std::string> kCan0UpKovanta = {
    "3: can0: <NOARP,UP,LOWER_UP,ECHO> mtu 72 qdisc pfifo_fast state UP mode DEFAULT group default qlen 65535",
    "    link/can  promiscuity 0 minmtu 0 maxmtu 0 ",
    "    can <FD> state ERROR-ACTIVE (berr-counter tx 0 rx 0) restart-ms 50 ",
    "\t  bitrate 500000 sample-point 0.850",
    "\t  tq 12 prop-seg 33 phase-seg1 34 phase-seg2 12 sjw 1",
    "\t  dbitrate 2000000 dsample-point 0.850",
};
const std::vector<std::string> kCan0Down250k = {
    "3: can0: <NOARP,ECHO> mtu 16 qdisc pfifo_fast state DOWN mode DEFAULT group default qlen 10",
    "    link/can  promiscuity 0 ",
    "    can state STOPPED restart-ms 0 ",
    "\t  bitrate 250000 sample-point 0.875",
};
const std::vector<std::string> kCan0Unknown125k = {
    "3: can0: <NOARP,UP,LOWER_UP,ECHO> mtu 16 qdisc pfifo_fast state UNKNOWN mode DEFAULT group default qlen 10",
    "    can state ERROR-ACTIVE restart-ms 0 ",
    "\t  bitrate 125000 sample-point 0.875",
};
const std::vector<std::string> kVcanUp72 = {
    "5: vcan0: <NOARP,UP,LOWER_UP> mtu 72 qdisc noqueue state UNKNOWN mode DEFAULT group default qlen 1000",
    "    link/can  promiscuity 0 ",
    "    vcan ",
};
const std::vector<std::string> kVcanDown16 = {
    "5: vcan0: <NOARP> mtu 16 qdisc noop state DOWN mode DEFAULT group default qlen 1000",
    "    link/can  promiscuity 0 ",
};

const std::string kShowCan0 = "ip -det link show dev can0";
const std::string kShowVcan0 = "ip -det link show dev vcan0";

// The documented set-up command lines, turned into argument vectors by cutting at "&&" and blanks.
std::vector<std::vector<std::string>> vectorsOf(const std::string& line)
{
    std::vector<std::vector<std::string>> commands(1);
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word == "&&")
            commands.emplace_back();
        else
            commands.back().push_back(word);
    }
    return commands;
}

class NativeCanUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runner = std::make_shared<FakeCommandRunner>();
        NativeCanUtils::setCommandRunner(runner);
    }
    void TearDown() override { NativeCanUtils::setCommandRunner(nullptr); }

    std::shared_ptr<FakeCommandRunner> runner;
};

} // namespace

TEST_F(NativeCanUtilsTest, InterfaceStateComesFromTheWordAfterState)
{
    struct Case
    {
        std::vector<std::string> output;
        int exitCode;
        State expected;
    };
    const std::vector<Case> cases = {
        {kCan0UpKovanta, 0, State::UP},
        {kCan0Down250k, 0, State::DOWN},
        {kCan0Unknown125k, 0, State::UNKNOWN}, // link state UNKNOWN, then a controller state
        {{"x"}, 0, State::UNKNOWN},
        {kCan0UpKovanta, 1, State::UNKNOWN},
    };
    for (const auto& c : cases) {
        runner->answer(kShowCan0, c.exitCode, c.output);
        EXPECT_EQ(NativeCanUtils::detectInterfaceState("can0"), c.expected) << c.output.front();
    }
}

TEST_F(NativeCanUtilsTest, AdapterConfigurationComesFromTheBitRate)
{
    runner->answer(kShowCan0, 0, kCan0UpKovanta);
    EXPECT_EQ(NativeCanUtils::detectCurrentConfig("can0"), CanConfig::FD);
    runner->answer(kShowCan0, 0, kCan0Down250k);
    EXPECT_EQ(NativeCanUtils::detectCurrentConfig("can0"), CanConfig::CLASSIC);
    runner->answer(kShowCan0, 0, kCan0Unknown125k);
    EXPECT_EQ(NativeCanUtils::detectCurrentConfig("can0"), CanConfig::NOT_DEFINED);

    runner->answer(kShowCan0, 2, {});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(NativeCanUtils::detectCurrentConfig("can0"), CanConfig::NOT_DEFINED);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Command: [ip, -det, link, show, dev, can0] execution failed + exitCode: 2\n");
}

TEST_F(NativeCanUtilsTest, VirtualInterfaceStateAndConfiguration)
{
    runner->answer(kShowVcan0, 0, kVcanUp72);
    EXPECT_EQ(NativeCanUtils::detectVirtualCanInterfaceState("vcan0"), State::UP);
    EXPECT_EQ(NativeCanUtils::detectVirtualCanCurrentConfig("vcan0"), CanConfig::FD);

    runner->answer(kShowVcan0, 0, kVcanDown16);
    EXPECT_EQ(NativeCanUtils::detectVirtualCanInterfaceState("vcan0"), State::UNKNOWN); // flags hold only NOARP
    EXPECT_EQ(NativeCanUtils::detectVirtualCanCurrentConfig("vcan0"), CanConfig::CLASSIC);

    runner->answer("ip -det link show dev vcan3", 1, {});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(NativeCanUtils::detectVirtualCanInterfaceState("vcan3"), State::VCAN_NOT_PRESENT);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(NativeCanUtilsTest, AdapterSetUpCommandsAreTheArgumentVectorsOfTheKnownLines)
{
    struct Case
    {
        CanConfig config;
        bool fd;
        std::string line;
    };
    const std::vector<Case> cases = {
        {CanConfig::CLASSIC, false,
         "ip link set can0 type can bitrate 250000 listen-only off restart-ms 50  && ip link set can0 txqueuelen "
         "65535 && ip link set can0 up"},
        {CanConfig::CLASSIC, true,
         "ip link set can0 type can bitrate 250000 dbitrate 1000000 fd on listen-only off restart-ms 50  && ip link "
         "set can0 txqueuelen 65535 && ip link set can0 up"},
        {CanConfig::FD, true,
         "ip link set can0 type can bitrate 500000 dbitrate 2000000 fd on listen-only off restart-ms 50 sample-point "
         "0.85 dsample-point 0.85  && ip link set can0 txqueuelen 65535 && ip link set can0 up"},
        {CanConfig::FD, false,
         "ip link set can0 type can bitrate 500000 listen-only off restart-ms 50 sample-point 0.85 dsample-point "
         "0.85  && ip link set can0 txqueuelen 65535 && ip link set can0 up"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeCanUtils::interfaceSetUpCommands("can0", c.config, false, c.fd), vectorsOf(c.line)) << c.line;
        EXPECT_EQ(NativeCanUtils::interfaceSetUpCommands("can0", c.config, true, c.fd),
                  vectorsOf("ip link set can0 down && " + c.line));
    }
}

TEST_F(NativeCanUtilsTest, SetUpRunsOnePrivilegedIpBatchWithoutAShell)
{
    runner->answerOthers(0);
    EXPECT_TRUE(NativeCanUtils::initializeInterface("can0", CanConfig::CLASSIC, true, false));
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"pkexec", "ip", "-batch", "-"}));
    EXPECT_EQ(calls[0].standardInput, "link set can0 down\n"
                                      "link set can0 type can bitrate 250000 listen-only off restart-ms 50\n"
                                      "link set can0 txqueuelen 65535\n"
                                      "link set can0 up\n");
}

TEST_F(NativeCanUtilsTest, VirtualSetUpLoadsTheModuleOnItsOwnThenRunsTheBatch)
{
    runner->answerOthers(0);
    EXPECT_TRUE(NativeCanUtils::initializeVirtualCanInterface("vcan0", CanConfig::CLASSIC, true, true, false));
    auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"pkexec", "modprobe", "vcan"}));
    EXPECT_EQ(calls[1].standardInput, "link add dev vcan0 type vcan\n"
                                      "link set vcan0 mtu 16 qlen 65535\n"
                                      "link set vcan0 up\n");

    runner->clearCalls();
    EXPECT_TRUE(NativeCanUtils::initializeVirtualCanInterface("vcan0", CanConfig::FD, false, false, true));
    calls = runner->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].standardInput, "link set vcan0 down\n"
                                      "link set vcan0 mtu 72 qlen 65535\n"
                                      "link set vcan0 up\n");
}

TEST_F(NativeCanUtilsTest, ADismissedPromptFailsWithOneLine)
{
    runner->answer("pkexec ip -batch -", 126, {});
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(NativeCanUtils::initializeInterface("can0", CanConfig::FD, false, true));
    const auto out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, ::testing::StartsWith("Command: [pkexec, ip, -batch, -] (link set can0 type can bitrate 500000"));
    EXPECT_THAT(out, ::testing::EndsWith(" execution failed: exitCode: 126  null\n"));
}

TEST_F(NativeCanUtilsTest, NamesTheKernelCouldNotHoldAreRefusedAndNothingRuns)
{
    runner->answerOthers(0);
    for (const std::string bad :
         {"", "a/b", "can 0", "can:0", "-help", "1234567890123456", ".", "..", "x#y", "x\"y", "x\\y", "can0\n"}) {
        EXPECT_FALSE(NativeCanUtils::isValidInterfaceName(bad)) << bad;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(NativeCanUtils::initializeInterface(bad, CanConfig::CLASSIC, false, false));
        EXPECT_EQ(NativeCanUtils::detectInterfaceState(bad), State::UNKNOWN);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("Invalid network interface name"));
    }
    EXPECT_TRUE(runner->calls().empty());
    for (const std::string good : {"can0", "vcan9", "enp0s20f0u1c2", "123456789012345", "can-0", "slcan0.1"})
        EXPECT_TRUE(NativeCanUtils::isValidInterfaceName(good)) << good;
}

TEST_F(NativeCanUtilsTest, KernelModulesAreLookedUpByExactName)
{
    runner->setModules(std::vector<std::string>{"can_raw", "peak_usbx", "vcan"});
    EXPECT_FALSE(NativeCanUtils::isKernelModuleLoaded(Vendor::PEAK));
    EXPECT_TRUE(NativeCanUtils::isVirtualCanKernelModuleLoaded());
    runner->setModules(std::vector<std::string>{"kvaser_usb", "peak_usb"});
    EXPECT_TRUE(NativeCanUtils::isKernelModuleLoaded(Vendor::PEAK));
    EXPECT_TRUE(NativeCanUtils::isKernelModuleLoaded(Vendor::KVASER));
    EXPECT_FALSE(NativeCanUtils::isKernelModuleLoaded(Vendor::NORDIC));
    EXPECT_FALSE(NativeCanUtils::isVirtualCanKernelModuleLoaded());

    runner->setModules(std::nullopt);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(NativeCanUtils::isKernelModuleLoaded(Vendor::KVASER));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to retrieve loaded kernel modules.\n");
}

TEST_F(NativeCanUtilsTest, LoadingAModuleRunsModprobeWithTheTableName)
{
    EXPECT_FALSE(NativeCanUtils::loadKernelModule(Vendor::NORDIC));
    EXPECT_TRUE(runner->calls().empty());

    runner->answer("pkexec modprobe kvaser_usb", 0);
    EXPECT_TRUE(NativeCanUtils::loadKernelModule(Vendor::KVASER));
    runner->answer("pkexec modprobe peak_usb", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(NativeCanUtils::loadKernelModule(Vendor::PEAK));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to load kernel modulepeak_usb. exit code:1 - null\n");
}

TEST_F(NativeCanUtilsTest, ACommandThatCannotStartGivesTheNegativeResult)
{
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(NativeCanUtils::initializeInterface("can0", CanConfig::CLASSIC, false, false));
    EXPECT_EQ(NativeCanUtils::detectInterfaceState("can0"), State::UNKNOWN);
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::HasSubstr("execution failed : No such file or directory"));
    EXPECT_THAT(err, ::testing::HasSubstr("Command: [ip, -det, link, show, dev, can0] execution failed : "));
}
