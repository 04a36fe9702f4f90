/*
 * Checks how LinuxSocketCan converts between messages and kernel records, and how it brings real
 * and virtual interfaces up. The factories query an interface's state through a command runner,
 * decide whether set-up commands are needed, and then open a channel; the fixture replaces both
 * the runner and the channel opener with fakes. The init factories print the reason and return
 * nothing on failure, while the open ones throw. The two hooks are static, so each test installs
 * them in SetUp and clears them in TearDown.
 */
#include "connectivity/CanSetUpError.h"
#include "connectivity/socketcan/LinuxSocketCan.h"
#include "connectivity/socketcan/NativeCanUtils.h"

#include "support/connectivity/FakeCanSocket.h"
#include "support/connectivity/FakeCommandRunner.h"
#include "support/connectivity/SpawnedProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/can.h>
#include <linux/can/error.h>

using namespace gantrel::connectivity;
using namespace gantrel::connectivity::socketcan;
using gantrel::test::FakeCanSocket;
using gantrel::test::FakeCommandRunner;

namespace {

const std::string kShowCan0 = "ip -det link show dev can0";
// The commands of a batch travel on standard input, so tests look at standardInput to see what was
// changed; the command line is the same for each batch.
const std::string kBatch = "pkexec ip -batch -";

// Only the first raw.size bytes belong to the record; the buffer behind it may be longer.
std::vector<std::uint8_t> bytesOf(const LinuxSocketCan::RawFrame& raw)
{
    return {raw.bytes.begin(), raw.bytes.begin() + raw.size};
}

class LinuxSocketCanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runner = std::make_shared<FakeCommandRunner>();
        NativeCanUtils::setCommandRunner(runner);
        LinuxSocketCan::setChannelOpener(bus.opener());
    }
    // The hooks outlive the fixture, so they are cleared before bus and runner are destroyed.
    void TearDown() override
    {
        LinuxSocketCan::setChannelOpener(nullptr);
        NativeCanUtils::setCommandRunner(nullptr);
    }

    std::shared_ptr<FakeCommandRunner> runner;
    FakeCanSocket bus;
};

} // namespace

TEST_F(LinuxSocketCanTest, MessagesBecomeKernelRecords)
{
    struct Case
    {
        std::int32_t id;
        std::size_t length;
        CanConfig config;
        // The expected bytes are written for a little-endian machine: 0x123 is 0x23, 0x01, 0, 0.
        std::vector<std::uint8_t> expectedHeader; // id word (LE), len, flags
        // 16 is a classic record: 4 id bytes, 1 length byte, 3 filler bytes and 8 data bytes. 72
        // is an FD record: an 8-byte header and 64 data bytes.
        std::size_t expectedSize;
    };
    // The record kind follows the length, the flags follow the configuration. Eight bytes on an FD
    // bus still give a 16-byte record, 12 bytes give 72. The flags byte 0x05 joins CANFD_BRS
    // (0x01) and CANFD_FDF (0x04) and is set only for the long frame on the FD bus. For the last
    // case 0x1ABCDEF0 with the top bit added is 0x9ABCDEF0, stored as F0 DE BC 9A.
    const std::vector<Case> cases = {
        {0x123, 8, CanConfig::FD, {0x23, 0x01, 0, 0, 8, 0}, 16},
        {0x123, 12, CanConfig::FD, {0x23, 0x01, 0, 0, 12, 0x05}, 72},
        {0x123, 12, CanConfig::CLASSIC, {0x23, 0x01, 0, 0, 12, 0}, 72},
        {0x7FF, 0, CanConfig::CLASSIC, {0xFF, 0x07, 0, 0, 0, 0}, 16},
        // From 0x800 up the frame is extended: the kernel's extended-format bit is set.
        {0x800, 1, CanConfig::CLASSIC, {0x00, 0x08, 0, 0x80, 1, 0}, 16},
        {0x1ABCDEF0, 2, CanConfig::CLASSIC, {0xF0, 0xDE, 0xBC, 0x9A, 2, 0}, 16},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> data(c.length);
        // Counting from 1 keeps each payload byte non-zero, so a byte that was not copied shows
        // up.
        for (std::size_t i = 0; i < c.length; ++i)
            data[i] = static_cast<std::uint8_t>(i + 1);
        const auto raw = LinuxSocketCan::toRawFrame(CANMessage(c.id, data), c.config);
        ASSERT_TRUE(raw);
        const auto bytes = bytesOf(*raw);
        // Has to stop the test on a mismatch, because the slices below would run past a shorter
        // record.
        ASSERT_EQ(bytes.size(), c.expectedSize) << std::hex << c.id;
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6), c.expectedHeader) << std::hex << c.id;
        // The payload starts at offset 8 in both record kinds.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 8 + c.length), data);
    }
}

// The two formats add up to the kernel's sizes: 4+1+3+8 is 16 for the classic record and
// 4+1+1+2+64 is 72 for the FD one. The second id, 0x80000800, is 0x800 with the extended-format
// bit already set, and its flags value 5 is the one FD frames carry.
TEST_F(LinuxSocketCanTest, RecordLayoutMatchesAnIndependentPacker)
{
    // /usr/bin/python3's struct module packs the kernel's layout on its own.
    const auto python = gantrel::test::SpawnedProcess::run(
        "/usr/bin/python3",
        {"-c", "import struct,sys;"
               "sys.stdout.write(struct.pack('=IB3x8s',0x123,2,bytes([0x11,0x22])).hex()+' '+"
               "struct.pack('=IBBxx64s',0x80000800,12,5,bytes(range(1,13))).hex())"},
        std::chrono::seconds(10));
    ASSERT_EQ(python.exitCode, 0) << python.errors.toStdString();
    const auto expected = QString::fromLatin1(python.output).split(' ');
    // Checked before the split parts are indexed; the script writes one hex string per record with
    // a blank between them.
    ASSERT_EQ(expected.size(), 2);

    const auto toHex = [](const LinuxSocketCan::RawFrame& raw) {
        return QByteArray(reinterpret_cast<const char*>(raw.bytes.data()), raw.size).toHex();
    };
    // Whole records are compared. Python fills the unused data bytes with zeros, so the padding
    // and the tail of the record must be zero too.
    EXPECT_EQ(toHex(*LinuxSocketCan::toRawFrame(CANMessage(0x123, {0x11, 0x22}), CanConfig::CLASSIC)),
              expected[0].toLatin1());
    std::vector<std::uint8_t> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(toHex(*LinuxSocketCan::toRawFrame(CANMessage(0x800, twelve), CanConfig::FD)), expected[1].toLatin1());
}

TEST_F(LinuxSocketCanTest, KernelRecordsBecomeMessagesOrAreDropped)
{
    auto frame = FakeCanSocket::classicFrame(0x123, {1, 2, 3});
    auto message = LinuxSocketCan::toMessage(frame.data(), frame.size());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getId(), 0x123);
    EXPECT_FALSE(message->isExtended());
    EXPECT_EQ(message->getLength(), 3u);

    frame = FakeCanSocket::classicFrame(0x800 | CAN_EFF_FLAG, {9});
    message = LinuxSocketCan::toMessage(frame.data(), frame.size());
    ASSERT_TRUE(message);
    // The format bit is taken out of the id and reported through isExtended instead.
    EXPECT_EQ(message->getId(), 0x800);
    EXPECT_TRUE(message->isExtended());

    frame = FakeCanSocket::fdFrame(0x321, std::vector<std::uint8_t>(64, 0xAB), CANFD_BRS);
    message = LinuxSocketCan::toMessage(frame.data(), frame.size());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getLength(), 64u);

    // Remote and error frames, a classic record claiming 9 bytes, and a record of odd size.
    frame = FakeCanSocket::classicFrame(0x123 | CAN_RTR_FLAG, {0, 0});
    EXPECT_FALSE(LinuxSocketCan::toMessage(frame.data(), frame.size()));
    frame = FakeCanSocket::classicFrame(CAN_ERR_FLAG | CAN_ERR_BUSOFF, {});
    EXPECT_FALSE(LinuxSocketCan::toMessage(frame.data(), frame.size()));
    frame = FakeCanSocket::classicFrame(0x123, {});
    // Byte 4 is the length field. The record is still 16 bytes long, so only the claimed length is
    // wrong.
    frame[4] = 9;
    EXPECT_FALSE(LinuxSocketCan::toMessage(frame.data(), frame.size()));
    // 12 is neither 16 nor 72, and it stays within the buffer.
    EXPECT_FALSE(LinuxSocketCan::toMessage(frame.data(), 12));
}

TEST_F(LinuxSocketCanTest, AnAdapterThatIsDownIsSetUpForItsKindOfBus)
{
    // The flags between the angle brackets lack UP, so the adapter counts as down and may be
    // configured.
    runner->answer(kShowCan0, 0, {"3: can0: <NOARP,ECHO> mtu 72 qdisc pfifo_fast state DOWN mode DEFAULT"});
    runner->answer(kBatch, 0);

    auto fd = LinuxSocketCan::init("can0", true);
    ASSERT_TRUE(fd);
    EXPECT_EQ(fd->getCurrentCanConfig(), CanConfig::FD);
    EXPECT_EQ(fd->getCanType(), CANInterfaceType::SOCKET_CAN);
    EXPECT_TRUE(fd->isConnected());
    EXPECT_EQ(fd->toString(), "can0");
    EXPECT_TRUE(bus.lastFdFrames());
    const auto calls = runner->calls();
    // One state query, then one batch that sets the adapter up.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_THAT(calls[1].standardInput, ::testing::HasSubstr("bitrate 500000 dbitrate 2000000 fd on"));
    // An adapter that is already down needs no command to take it down first.
    EXPECT_THAT(calls[1].standardInput, ::testing::Not(::testing::HasSubstr("link set can0 down")));
    fd->disconnect();

    auto classic = LinuxSocketCan::init("can0", false);
    ASSERT_TRUE(classic);
    EXPECT_EQ(classic->getCurrentCanConfig(), CanConfig::CLASSIC);
    EXPECT_FALSE(bus.lastFdFrames());
}

TEST_F(LinuxSocketCanTest, AnAdapterThatIsUpIsTakenAsItRuns)
{
    runner->answer(kShowCan0, 0,
                   {"3: can0: <NOARP,UP,LOWER_UP,ECHO> mtu 16 state UP mode DEFAULT",
                    "    can state ERROR-ACTIVE restart-ms 0", "    bitrate 250000 sample-point 0.875"});
    // FD is asked for, but the adapter runs as a classic one (mtu 16, no data bit rate), and that
    // is what the interface reports.
    auto can = LinuxSocketCan::init("can0", true);
    ASSERT_TRUE(can);
    EXPECT_EQ(can->getCurrentCanConfig(), CanConfig::CLASSIC);
    EXPECT_EQ(runner->calls().size(), 2u); // state and configuration queries, no set-up

    // An adapter that runs at 125000 matches no known configuration, so the factory returns
    // nothing. With 250000 an otherwise similar answer is accepted in other tests here.
    runner->answer(kShowCan0, 0, {"3: can0: <UP> mtu 16 state UP", "    bitrate 125000"});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LinuxSocketCan::init("can0", false));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to detect current configuration of device can0\n");
}

TEST_F(LinuxSocketCanTest, MissingInterfaceOrChannelGivesNoInterface)
{
    // Exit code 1 from the query is read as a missing device.
    runner->answer(kShowCan0, 1, {});
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LinuxSocketCan::init("can0", false));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Device can0 not found\n");

    // The kernel here has no CAN sockets: the channel fails and the factory says so.
    runner->answer(kShowCan0, 0, {"3: can0: <UP> mtu 16 state UP", "    bitrate 250000"});
    // Replaces the fixture's opener, so the state query succeeds and only the opening of the
    // channel fails.
    LinuxSocketCan::setChannelOpener(FakeCanSocket::failingOpener());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LinuxSocketCan::init("can0", false));
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::StartsWith("Failed to initialize device can0\n"));
    EXPECT_THAT(err, ::testing::HasSubstr("Address family not supported"));

    // The same failure as a typed error a caller can show: which interface, what, and why.
    try {
        // Unlike init, open prints no result to compare: it throws, and the parts of the message
        // are read from the exception.
        LinuxSocketCan::open("can0", false);
        ADD_FAILURE() << "open succeeded";
    } catch (const gantrel::connectivity::CanSetUpError& e) {
        EXPECT_EQ(e.interfaceName(), "can0");
        EXPECT_EQ(e.summary(), "Failed to initialize device can0");
        EXPECT_THAT(e.detail(), ::testing::HasSubstr("Address family not supported"));
    }
}

TEST_F(LinuxSocketCanTest, TheRealChannelOnThisMachineFailsWithAClearError)
{
    // Clearing the hook leaves no fake opener in place, and openRaw is then called directly.
    LinuxSocketCan::setChannelOpener(nullptr);
    try {
        CanChannel::openRaw("can0", false);
        GTEST_SKIP() << "this kernel offers CAN sockets and a can0";
    } catch (const std::exception& e) {
        // The reason depends on the machine, so the test only asks that there is one.
        EXPECT_FALSE(std::string(e.what()).empty());
    }
}

TEST_F(LinuxSocketCanTest, VirtualInterfaceSetUpFollowsItsState)
{
    struct Case
    {
        // An empty list means the modules could be read and vcan is not loaded; no value means the
        // list could not be read.
        std::optional<std::vector<std::string>> modules;
        // Anything but 0 stands for an interface that does not exist yet.
        int showExit;
        std::string flags;
        std::vector<std::string> expectedCommands; // beyond the queries
    };
    const std::string up = "5: vcan0: <NOARP,UP,LOWER_UP> mtu 16 qdisc noqueue state UNKNOWN";
    const std::string down = "5: vcan0: <NOARP,DOWN> mtu 16 qdisc noop state DOWN";
    // Neither UP nor DOWN is among the flags, so the state is unclear.
    const std::string odd = "5: vcan0: <NOARP> mtu 16 qdisc noop state DOWN";
    // In order: module not loaded, interface missing, interface down, state unclear, already up.
    // The first case adds the interface although the query would report it as up: when the module
    // had to be loaded, that answer is not used. The last case changes nothing at all.
    const std::vector<Case> cases = {
        {std::vector<std::string>{}, 0, up, {"pkexec modprobe vcan", kBatch}},
        {std::vector<std::string>{"vcan"}, 1, "", {kBatch}},
        {std::vector<std::string>{"vcan"}, 0, down, {kBatch}},
        {std::vector<std::string>{"vcan"}, 0, odd, {kBatch}},
        {std::vector<std::string>{"vcan"}, 0, up, {}},
    };
    // Matches cases by index. The unclear state is the only one that starts with a down command,
    // since the interface might be running; the missing ones start by adding the link.
    const std::vector<std::string> expectedInput = {
        "link add dev vcan0 type vcan\nlink set vcan0 mtu 16 qlen 65535\nlink set vcan0 up\n",
        "link add dev vcan0 type vcan\nlink set vcan0 mtu 16 qlen 65535\nlink set vcan0 up\n",
        "link set vcan0 mtu 16 qlen 65535\nlink set vcan0 up\n",
        "link set vcan0 down\nlink set vcan0 mtu 16 qlen 65535\nlink set vcan0 up\n",
        "",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Drops the calls of the previous case, which would otherwise be counted again below.
        runner->clearCalls();
        runner->setModules(c.modules);
        runner->answer("ip -det link show dev vcan0", c.showExit, {c.flags});
        runner->answer("pkexec modprobe vcan", 0);
        runner->answer(kBatch, 0);
        auto vcan = LinuxSocketCan::initVirtual("vcan0", CanConfig::CLASSIC);
        ASSERT_TRUE(vcan) << i;
        EXPECT_EQ(vcan->getCanType(), CANInterfaceType::VIRTUAL_SOCKET_CAN);
        // A virtual interface accepts FD even when it was asked for as classic.
        EXPECT_TRUE(vcan->supportsConfig(CanConfig::FD));
        std::vector<std::string> changing;
        std::string input;
        for (const auto& call : runner->calls()) {
            // Commands that change the system run through pkexec; the plain ip queries are left
            // out of the comparison.
            if (call.argv[0] != "pkexec")
                continue;
            std::string line;
            for (const auto& a : call.argv)
                line += (line.empty() ? "" : " ") + a;
            changing.push_back(line);
            input += call.standardInput;
        }
        EXPECT_EQ(changing, c.expectedCommands) << i;
        EXPECT_EQ(input, expectedInput[i]) << i;
    }

    ::testing::internal::CaptureStderr();
    // NOT_DEFINED and a missing value are refused alike, hence the same line twice in the output.
    EXPECT_FALSE(LinuxSocketCan::initVirtual("vcan0", CanConfig::NOT_DEFINED));
    EXPECT_FALSE(LinuxSocketCan::initVirtual("vcan0", std::nullopt));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Need valid config to create an interface\nNeed valid config to create an interface\n");
}

TEST_F(LinuxSocketCanTest, RunningVirtualInterfacesAreFoundOnlyWithTheModule)
{
    runner->setModules(std::vector<std::string>{});
    EXPECT_TRUE(LinuxSocketCan::detectVirtualInterfaces().empty());
    // Without the module no interface can exist, so not even a query is run.
    EXPECT_TRUE(runner->calls().empty());

    runner->setModules(std::vector<std::string>{"vcan"});
    runner->answerOthers(1); // no such device
    runner->answer("ip -det link show dev vcan0", 0, {"5: vcan0: <NOARP,UP,LOWER_UP> mtu 72 state UNKNOWN"});
    runner->answer("ip -det link show dev vcan4", 0, {"7: vcan4: <NOARP,UP,LOWER_UP> mtu 16 state UNKNOWN"});
    runner->answer("ip -det link show dev vcan5", 0, {"8: vcan5: <NOARP,UP,LOWER_UP> mtu 1500 state UNKNOWN"});
    // The mtu decides: 72 is an FD record, 16 a classic one, and 1500 fits neither, so vcan5 is
    // left out. Finding vcan4 although vcan1 to vcan3 are missing shows that a gap does not end
    // the search.
    const auto found = LinuxSocketCan::detectVirtualInterfaces();
    EXPECT_EQ(found, (std::map<std::string, CanConfig>{{"vcan0", CanConfig::FD}, {"vcan4", CanConfig::CLASSIC}}));
}

TEST_F(LinuxSocketCanTest, LookingForVirtualInterfacesWithoutAModuleListPrintsNothing)
{
    runner->setModules(std::nullopt); // no /proc/modules, as in a container
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Repeated, because a search that complained would do so again on each scan.
    for (int scan = 0; scan < 3; ++scan)
        EXPECT_TRUE(LinuxSocketCan::detectVirtualInterfaces().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(runner->calls().empty());

    // Setting a virtual interface up still tells why it cannot see the module.
    ::testing::internal::CaptureStderr();
    runner->answerOthers(1);
    EXPECT_THROW(LinuxSocketCan::openVirtual("vcan0", CanConfig::CLASSIC), std::exception);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to retrieve loaded kernel modules."),
              std::string::npos);
}

TEST_F(LinuxSocketCanTest, AFailedVirtualSetUpCarriesTheCommandsOwnReason)
{
    runner->setModules(std::vector<std::string>{"vcan"});
    runner->answer("ip -det link show dev vcan0", 1, {}, {"Device \"vcan0\" does not exist."});
    // Both commands fail with a text of their own. The error must carry the one from the set-up,
    // not the one from the earlier query, whose failure only means that the interface has to be
    // added.
    runner->answer("pkexec ip -batch -", 2, {}, {"RTNETLINK answers: Invalid argument"});
    ::testing::internal::CaptureStdout();
    try {
        LinuxSocketCan::openVirtual("vcan0", CanConfig::CLASSIC);
        ADD_FAILURE() << "the set-up did not fail";
    } catch (const CanSetUpError& e) {
        EXPECT_EQ(e.summary(), "Failed to initialize device vcan0");
        EXPECT_EQ(e.detail(), "RTNETLINK answers: Invalid argument");
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(LinuxSocketCanTest, SupportedConfigurations)
{
    runner->answer(kShowCan0, 0, {"3: can0: <UP> state UP", "bitrate 250000"});
    auto classic = LinuxSocketCan::init("can0", false);
    // Both interfaces sit on the same running classic adapter, so the difference in support comes
    // from the flag passed to init and not from the adapter's state.
    auto fd = LinuxSocketCan::init("can0", true);
    ASSERT_TRUE(classic && fd);
    EXPECT_TRUE(classic->supportsConfig(CanConfig::CLASSIC));
    EXPECT_FALSE(classic->supportsConfig(CanConfig::FD));
    EXPECT_TRUE(fd->supportsConfig(CanConfig::FD));
    EXPECT_FALSE(fd->supportsConfig(CanConfig::NOT_DEFINED));
}
