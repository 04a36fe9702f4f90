// The CAN bootloader client against a simulated bootloader on a loopback bus: whole flashes
// compared byte for byte, lost and resent chunks, refused block starts, a bootloader that falls
// silent, a failed boot check, declined commits, a lost interface, and the exact frames.
#include "quorra/QuorraError.h"
#include "quorra/bootloader/CanBootloaderFixture.h"

#include <gtest/gtest.h>

using namespace gantrel;
using namespace gantrel::test::quorra;
using gantrel::connectivity::CANMessage;
using gantrel::quorra::Bootloader;
using gantrel::quorra::ModuleType;
using gantrel::test::LoopbackCANif;
using Req = Bootloader::BL_CmdReq;

namespace {

class CanBootloaderTest : public CanBootloaderFixture
{
protected:
    std::vector<std::vector<std::uint8_t>> framesOn(std::int32_t id) const
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const CANMessage &m : m_tool->writtenFrames())
            if (m.getId() == id)
                out.emplace_back(m.getData().begin(), m.getData().end());
        return out;
    }
};

TEST(BootloaderTables, DefaultsAndCodesAreTheProtocols)
{
    const Bootloader::Timings t;
    EXPECT_EQ(t.cancelWait.count(), 200);
    EXPECT_EQ(t.cancelTotal.count(), 1000);
    EXPECT_EQ(t.writeEnableWait.count(), 200);
    EXPECT_EQ(t.writeEnableTotal.count(), 1200);
    EXPECT_EQ(t.blockAddrWait.count(), 1500);
    EXPECT_EQ(t.blockAddrCommands, 7);
    EXPECT_EQ(t.blockFinishWait.count(), 1000);
    EXPECT_EQ(t.blockErrors, 3);
    EXPECT_EQ(t.blockResendRequests, 10000);
    EXPECT_EQ(t.bootCheckWait.count(), 5000);
    EXPECT_EQ(t.bootCheckTries, 4);
    EXPECT_EQ(t.bootWait.count(), 500);
    EXPECT_EQ(t.commitWait.count(), 5000);
    EXPECT_EQ(t.commitTries, 2);
    EXPECT_EQ(t.restartWait.count(), 5000);
    EXPECT_EQ(t.probeWait.count(), 5000);
    EXPECT_EQ(t.versionWait.count(), 500);
    EXPECT_EQ(t.versionTries, 3);

    ASSERT_EQ(Bootloader::commandTable().size(), 11u);
    for (std::size_t i = 0; i < Bootloader::commandTable().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(Bootloader::commandTable()[i].value), i);
    EXPECT_TRUE(Bootloader::row(Req::BL_CMD_WRITE_EN).secure);
    EXPECT_EQ(Bootloader::row(Req::BL_CMD_BLOCK_FINISH).expectedResponse, Bootloader::BL_CmdResp::BL_RESP_CHUNK_REPEAT);
    EXPECT_FALSE(Bootloader::row(Req::BL_CMD_IDENTIFY).expectedResponse);
    EXPECT_EQ(Bootloader::nameOf(Bootloader::BL_CmdResp::BL_RESP_WRITE_BOOTLOADER), "BL_RESP_WRITE_BOOTLOADER");

    const auto ids = Bootloader::idsOf(gantrel::quorra::DeviceRole::RANGE_EXTENDER);
    ASSERT_TRUE(ids);
    EXPECT_EQ(gantrel::quorra::QorCANMessage::idOf(ids->cmdReqAuth), 0x234);
    EXPECT_EQ(gantrel::quorra::QorCANMessage::idOf(ids->data), 0x224);
    EXPECT_FALSE(Bootloader::idsOf(gantrel::quorra::DeviceRole::DISPLAY));
    EXPECT_FALSE(Bootloader::idsOf(gantrel::quorra::DeviceRole::IOT));
}

TEST(BootloaderTables, ResultCodesOfAnswers)
{
    using B = Bootloader::BLK_ADDR_RES_CODE;
    using F = Bootloader::BOOT_FW_RES_CODE;
    struct Case
    {
        std::vector<std::uint8_t> answer;
        B block;
        F boot;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, B::SUCCESS, F::SUCCESS},
        {{1, 0, 2, 0, 9, 9}, B::WRITE_NOT_ENABLED, F::APP_IS_ERASED},
        {{1, 0, 4, 0}, B::NA, F::BAD_SIGNATURE},
        {{1, 0, 5, 0}, B::NA, F::INVALID_APP_WRONG_FW_TYPE},
        {{4, 0, 7, 0}, B::NA, F::NA},
        {{4, 0, 8, 0}, B::NA, F::NA},
        {{4, 0, 0, 1}, B::NA, F::NA}, // 256
        {{1, 0, 0}, B::NA, F::NA},    // too short
        {{}, B::NA, F::NA},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Bootloader::blkAddrResCodeOf(c.answer), c.block);
        EXPECT_EQ(Bootloader::bootFwResCodeOf(c.answer), c.boot);
    }
    EXPECT_EQ(Bootloader::nameOf(F::BAD_SIGNATURE_AFTER_WRITING_BL_SECTION), "BAD_SIGNATURE_AFTER_WRITING_BL_SECTION");
}

TEST(BootloaderTables, ImageIsCutIntoBlocksOfFrames)
{
    EXPECT_TRUE(Bootloader::prepareFW({}).empty());

    const QByteArray one = randomImage(1024);
    const auto blocks = Bootloader::prepareFW(span(one));
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 147u);
    EXPECT_EQ(blocks[0][0][0], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(blocks[0][0].begin() + 1, blocks[0][0].end()),
              std::vector<std::uint8_t>(one.begin(), one.begin() + 7));
    const Bootloader::Frame &last = blocks[0][146];
    EXPECT_EQ(last[0], 146);
    EXPECT_EQ(last[1], static_cast<std::uint8_t>(one[1022]));
    EXPECT_EQ(last[2], static_cast<std::uint8_t>(one[1023]));
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(last[i], 0xFF);

    const QByteArray more = randomImage(1025);
    const auto two = Bootloader::prepareFW(span(more));
    ASSERT_EQ(two.size(), 2u);
    ASSERT_EQ(two[1].size(), 1u);
    EXPECT_EQ(two[1][0],
              (Bootloader::Frame{0, static_cast<std::uint8_t>(more[1024]), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(CanBootloaderTest, CommandFramesCarrySixBytes)
{
    m_sim->setSilent(true);
    EXPECT_TRUE(m_client->sendCommand(Req::BL_CMD_FW_VERSION, 30).empty());
    const std::uint8_t address[] = {0x00, 0x50, 0x00, 0x08};
    EXPECT_TRUE(m_client->sendCommand(Req::BL_CMD_BLOCK_ADDR, 30, address).empty());
    const std::uint8_t three[] = {1, 2, 3};
    m_client->sendCommand(Req::BL_CMD_BLOCK_FINISH, 30, three); // not 4 bytes: argument left zero

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_client->sendCommand(Req::BL_CMD_IDENTIFY, 60'000).empty()); // awaits nothing
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    const auto frames = framesOn(0x201);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], (std::vector<std::uint8_t>{0x07, 0, 0, 0, 0, 0}));
    EXPECT_EQ(frames[1], (std::vector<std::uint8_t>{0x01, 0, 0x00, 0x50, 0x00, 0x08}));
    EXPECT_EQ(frames[2], (std::vector<std::uint8_t>{0x02, 0, 0, 0, 0, 0}));
    EXPECT_EQ(frames[3], (std::vector<std::uint8_t>{0x06, 0, 0, 0, 0, 0}));
}

TEST_F(CanBootloaderTest, FullFlashArrivesByteForByte)
{
    const QByteArray image = randomImage(4 * 1024);
    RecordingNotifier notifier;
    ASSERT_TRUE(flash(image, &notifier));

    const QByteArray flashed = m_sim->flashFrom(kAppBase);
    EXPECT_EQ(flashed, image);
    EXPECT_EQ(notifier.progress(), (std::vector<double>{0.25, 0.5, 0.75, 1.0})); // never past 100 %
    EXPECT_TRUE(notifier.finished().empty());                                    // the module core reports the end
    EXPECT_TRUE(m_sim->booted());
    EXPECT_EQ(m_sim->dataFrames(), 4 * 147);

    const auto commands = m_sim->commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0].command, Req::BL_CMD_CMD_CANCEL);
    EXPECT_EQ(commands[1].command, Req::BL_CMD_WRITE_EN);
    EXPECT_TRUE(commands[1].authenticated);
    EXPECT_EQ(commands[2].command, Req::BL_CMD_BLOCK_ADDR);
    EXPECT_EQ(commands[2].argument, kAppBase);
    EXPECT_EQ(commands.back().command, Req::BL_CMD_BOOT_FW);
    EXPECT_EQ(commands.back().argument, 1u);
}

TEST_F(CanBootloaderTest, PartialLastBlockIsPaddedWithErasedBytes)
{
    const QByteArray image = randomImage(2 * 1024 + 10);
    ASSERT_TRUE(flash(image));
    const QByteArray flashed = m_sim->flashFrom(kAppBase);
    ASSERT_GE(flashed.size(), image.size());
    EXPECT_EQ(flashed.left(image.size()), image);
    EXPECT_EQ(flashed.mid(image.size()), QByteArray(flashed.size() - image.size(), char(0xFF)));
    const auto finishes = m_sim->commands();
    const auto last = std::find_if(finishes.rbegin(), finishes.rend(),
                                   [](const auto &c) { return c.command == Req::BL_CMD_BLOCK_FINISH; });
    ASSERT_NE(last, finishes.rend());
    EXPECT_EQ(last->argument, 2u); // 10 bytes: two frames
}

TEST_F(CanBootloaderTest, LostChunksAreResentInListOrder)
{
    const QByteArray image = randomImage(3 * 1024);
    m_sim->loseChunksOnce(1, {3, 7, 146});
    ASSERT_TRUE(flash(image));
    EXPECT_EQ(m_sim->flashFrom(kAppBase), image);
    EXPECT_EQ(m_sim->dataFrames(), 3 * 147 + 3);
    EXPECT_EQ(linesContaining(QStringLiteral("Block: #1 :: resending chunks:  [3, 7, 146, 255]")), 1);
}

TEST_F(CanBootloaderTest, RefusedBlockStartsEnableWritingAgainUpToSevenCommands)
{
    m_sim->refuseBlockStarts(7);
    ASSERT_TRUE(flash(randomImage(100)));
    // One write enable before the transfer, six after refusals; the seventh refusal counts as
    // one failed block start, after which the block is started again.
    EXPECT_EQ(m_sim->count(Req::BL_CMD_WRITE_EN), 7);
    EXPECT_EQ(m_sim->count(Req::BL_CMD_BLOCK_ADDR), 8);
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Bad block address ACK message: WRITE_NOT_ENABLED")), 1);
}

TEST_F(CanBootloaderTest, SilentBootloaderFailsTheBlockAndStartsTheApplication)
{
    m_sim->setSilentAfterBlocks(2);
    RecordingNotifier notifier;
    EXPECT_FALSE(flash(randomImage(5 * 1024), &notifier));
    EXPECT_EQ(notifier.progress().size(), 2u);
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Block address ACK message timed out(150 ms)")), 3);
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Reached maximum errors(3) at block: #2")), 1);
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Sending block #2 failed")), 1);
    EXPECT_EQ(bootCommands(), 1);
}

TEST_F(CanBootloaderTest, FailedBootCheckLeavesTheModuleInItsBootloader)
{
    m_sim->setBootCheckResult(4);
    EXPECT_FALSE(flash(randomImage(300)));
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Boot Firmware failed: BAD_SIGNATURE")), 4);
    EXPECT_EQ(bootCommands(), 0);
    EXPECT_FALSE(m_sim->booted());
}

// The boot check is asked up to four times: a bootloader that misses the first checks and
// answers a later one has its image started; one that answers none leaves the flash failed and
// the module in its bootloader once the four waits are over.
TEST_F(CanBootloaderTest, UnansweredBootChecksAreAskedAgainUpToFourTimes)
{
    struct Case
    {
        int unanswered;
        bool result;
    };
    const Case cases[] = {{1, true}, {3, true}, {4, false}, {-1, false}};
    const QByteArray image = randomImage(1500);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unanswered);
        m_sim = std::make_unique<SimulatedBootloader>(m_end);
        m_sim->leaveBootChecksUnanswered(c.unanswered);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(flash(image), c.result);
        // Four waits of 150 ms at most, however often the bootloader stays silent.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(m_sim->flashFrom(kAppBase).left(image.size()), image);
        int checks = 0;
        for (const auto &command : m_sim->commands())
            checks += command.command == Req::BL_CMD_BOOT_FW && command.argument == 0 ? 1 : 0;
        EXPECT_EQ(checks, c.result ? (c.unanswered + 1) : 4);
        EXPECT_EQ(bootCommands(), c.result ? 1 : 0);
        EXPECT_EQ(m_sim->booted(), c.result);
    }
}

TEST_F(CanBootloaderTest, BlockEndAnswersWithoutChunksCountAsErrors)
{
    m_sim->setShortBlockEndAnswers(true);
    EXPECT_FALSE(flash(randomImage(20)));
    EXPECT_EQ(m_sim->count(Req::BL_CMD_BLOCK_FINISH), 3);
    EXPECT_EQ(m_sim->count(Req::BL_CMD_BLOCK_ADDR), 1); // the block end is asked again, not the start
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Block: #0 finish ACK message timed out (150 ms)")), 3);
}

TEST_F(CanBootloaderTest, ResendNumbersOutsideTheBlockAreSkippedAndCounted)
{
    Bootloader::Timings t = kFast;
    t.blockResendRequests = 5;
    m_client->setTimings(t);
    m_sim->setFixedChunkRepeat(std::array<std::uint8_t, 4>{3, 0x90, 0, 0xFF});
    EXPECT_FALSE(flash(randomImage(7))); // one frame: only chunk 0 exists
    EXPECT_EQ(m_sim->dataFrames(), 1 + 5);
    EXPECT_EQ(m_sim->count(Req::BL_CMD_BLOCK_ADDR), 1);
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Reached maximum errors(5) at block: #0")), 1);
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Sending block #0 failed")), 1);
}

TEST_F(CanBootloaderTest, EmptyImageIsRefusedBeforeAnyCommand)
{
    RecordingNotifier notifier;
    EXPECT_FALSE(flash(QByteArray(), &notifier));
    EXPECT_TRUE(m_tool->writtenFrames().empty());
    EXPECT_TRUE(notifier.progress().empty());
}

TEST_F(CanBootloaderTest, BootloaderImageAsksTheConfirmationBeforeTheCommit)
{
    struct Case
    {
        const char *name;
        Bootloader::Confirmation confirmation;
        bool result;
        int commits;
        int boots;
    };
    const Case cases[] = {
        {"yes", [] { return true; }, true, 1, 1},
        {"none counts as yes", {}, true, 1, 1},
        {"no", [] { return false; }, false, 0, 0},
        {"throws", []() -> bool { throw std::runtime_error("dialog gone"); }, false, 0, 0},
    };
    const QByteArray image = randomImage(1500);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_sim = std::make_unique<SimulatedBootloader>(m_end);
        EXPECT_EQ(flash(image, nullptr, true, c.confirmation), c.result);
        EXPECT_EQ(m_sim->flashFrom(0x0800D000).left(image.size()), image);
        EXPECT_EQ(m_sim->count(Req::BL_CMD_WRITE_BOOTLOADER), c.commits);
        EXPECT_EQ(bootCommands(), c.boots);
    }
    m_sim = std::make_unique<SimulatedBootloader>(m_end);
    m_sim->setCommitResult(4);
    EXPECT_FALSE(flash(image, nullptr, true, {}));
    EXPECT_EQ(m_sim->count(Req::BL_CMD_WRITE_BOOTLOADER), 2);
    EXPECT_EQ(bootCommands(), 0);
}

TEST_F(CanBootloaderTest, ModuleTypeWithoutFlashAddressRaises)
{
    EXPECT_THROW(m_client->flashFirmware(span(randomImage(10)), ModuleType::GLIMRA_HUB, nullptr, false, {}),
                 gantrel::quorra::InvalidArgumentError);
    EXPECT_THROW(m_client->flashFirmware(span(randomImage(10)), ModuleType::VESSA480_C, nullptr, true, {}),
                 gantrel::quorra::InvalidArgumentError);
}

TEST_F(CanBootloaderTest, InterfaceLostMidFlashFailsWithoutReportingDone)
{
    std::atomic<int> frames{0};
    m_tool->setWriteFilter([&](const CANMessage &m) {
        if (m.getId() == 0x221 && ++frames == 300)
            m_tool->setConnected(false);
        return LoopbackCANif::WriteOutcome::Deliver;
    });
    RecordingNotifier notifier;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(flash(randomImage(8 * 1024), &notifier));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    for (double p : notifier.progress())
        EXPECT_LT(p, 1.0);
    EXPECT_FALSE(m_sim->booted());
    EXPECT_EQ(linesContaining(QStringLiteral("Quorra Bootloader: Interface lost at block: #2")), 1);

    m_client->setCAN(nullptr);
    EXPECT_FALSE(flash(randomImage(10)));
}

TEST_F(CanBootloaderTest, VersionRestartAndProbe)
{
    EXPECT_EQ(m_client->getBootloaderFwVersion(), 0x01020304u);
    EXPECT_TRUE(m_client->testBootloader());
    m_sim->setBootCheckResult(3);
    EXPECT_FALSE(m_client->testBootloader());
    m_client->restart();
    EXPECT_EQ(bootCommands(), 1);

    m_sim->setSilent(true);
    EXPECT_FALSE(m_client->getBootloaderFwVersion());
    EXPECT_EQ(m_sim->count(Req::BL_CMD_FW_VERSION), 1 + 3);
}

TEST_F(CanBootloaderTest, ShortAndForeignAnswersAreDropped)
{
    m_sim->setSilent(true);
    std::thread noise([&] {
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_end->writeImpl(CANMessage(0x211, {0x06}));                // too short to carry a code
            m_end->writeImpl(CANMessage(0x212, {0x06, 0, 1, 2, 3, 4})); // another module's answer
        }
    });
    EXPECT_TRUE(m_client->sendCommand(Req::BL_CMD_FW_VERSION, 100).empty());
    noise.join();
}

TEST(BootloaderWithoutIds, SendsNothing)
{
    auto [tool, end] = gantrel::test::LoopbackCANif::createPair();
    tool->setRecording(true);
    Bootloader client;
    client.setCAN(tool);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.flashFirmware(span(randomImage(100)), ModuleType::MOTOR_G4, nullptr, false, {}));
    EXPECT_TRUE(client.sendCommand(Req::BL_CMD_FW_VERSION, 5000).empty());
    EXPECT_FALSE(client.getBootloaderFwVersion());
    EXPECT_FALSE(client.testBootloader());
    client.restart();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(tool->writtenFrames().empty());
}

} // namespace
