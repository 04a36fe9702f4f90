#include "connectivity/CANif.h"
#include "connectivity/CANMessageListener.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/connectivity/RecordingListener.h"
#include "utility/OutputConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <memory>
#include <mutex>
#include <stdexcept>

using gantrel::connectivity::CANInterfaceType;
using gantrel::connectivity::CANif;
using gantrel::connectivity::CANMessage;
using gantrel::connectivity::CanConfig;
using gantrel::test::LoopbackBus;
using gantrel::test::LoopbackCANif;
using gantrel::test::RecordingListener;
using namespace std::chrono_literals;

namespace {

// Captures the console lines that CANif reports.
class CapturingConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return true; }
    void printError(const QString& text) override { add(text); }
    void printMessage(const QString& text) override { add(text); }
    void printWarning(const QString& text) override { add(text); }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void add(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_lines << text;
    }
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

class ThrowingListener : public gantrel::connectivity::CANMessageListener
{
public:
    void receiveCANMessage(const CANMessage&) override { throw std::runtime_error("listener broke"); }
};

// One end of a loopback bus with a single dispatcher thread (frames stay in order) and a
// second end to inject received frames from.
struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        LoopbackCANif::Options options;
        options.dispatcherThreads = 1;
        auto bus = LoopbackBus::create();
        canif = std::make_shared<LoopbackCANif>(bus, options);
        peer = std::make_shared<LoopbackCANif>(bus, options);
    }

    void receive(const CANMessage& m)
    {
        canif->receiveFromBus(m);
        ASSERT_TRUE(canif->waitUntilDelivered());
    }

    std::shared_ptr<LoopbackCANif> canif;
    std::shared_ptr<LoopbackCANif> peer;
};

using CANifTest = Fixture;

TEST_F(CANifTest, DeliversToTheIdListThenTheCatchAllList)
{
    RecordingListener forId, other, all;
    canif->addMessageListener(&forId, {0x100});
    canif->addMessageListener(&other, {0x200});
    canif->addMessageListener(&all);
    receive(CANMessage(0x100, {1}));
    receive(CANMessage(0x300, {2}));
    EXPECT_EQ(forId.count(), 1u);
    EXPECT_EQ(other.count(), 0u);
    EXPECT_EQ(all.count(), 2u);
}

TEST_F(CANifTest, ADuplicateRegistrationDeliversOnceAndIdPlusCatchAllTwice)
{
    RecordingListener twiceForId, idAndAll;
    canif->addMessageListener(&twiceForId, {0x100});
    canif->addMessageListener(&twiceForId, {0x100});
    canif->addMessageListener(&idAndAll, {0x100});
    canif->addMessageListener(&idAndAll, {CANif::ALL_IDS});
    receive(CANMessage(0x100, {1}));
    EXPECT_EQ(twiceForId.count(), 1u);
    EXPECT_EQ(idAndAll.count(), 2u);
}

TEST_F(CANifTest, RemovalSemantics)
{
    RecordingListener l;
    canif->addMessageListener(&l);
    canif->addOutgoingMessageListener(&l);
    canif->removeMessageListener(&l, {0x100}); // not in 0x100's list: catch-all stays
    receive(CANMessage(0x100, {1}));
    EXPECT_EQ(l.count(), 1u);

    canif->removeMessageListener(&l); // every received-frame list, not the sent table
    receive(CANMessage(0x100, {1}));
    EXPECT_EQ(l.count(), 1u);
    ASSERT_TRUE(canif->writeImpl(CANMessage(0x101, {1})));
    ASSERT_TRUE(canif->waitUntilDelivered());
    EXPECT_EQ(l.count(), 2u);

    canif->addMessageListener(&l, {0x100});
    canif->removeAllListeners();
    receive(CANMessage(0x100, {1}));
    ASSERT_TRUE(canif->writeImpl(CANMessage(0x101, {1})));
    ASSERT_TRUE(canif->waitUntilDelivered());
    EXPECT_EQ(l.count(), 2u);

    canif->addOutgoingMessageListener(&l, {0x101});
    canif->removeOutgoingMessageListener(&l);
    ASSERT_TRUE(canif->writeImpl(CANMessage(0x101, {1})));
    ASSERT_TRUE(canif->waitUntilDelivered());
    EXPECT_EQ(l.count(), 2u);
}

TEST_F(CANifTest, SentFramesReachSentListenersAndThePeerReceivesThem)
{
    RecordingListener sent, received, peerReceived;
    canif->addOutgoingMessageListener(&sent, {0x123});
    canif->addMessageListener(&received);
    peer->addMessageListener(&peerReceived);
    ASSERT_TRUE(canif->writeImpl(CANMessage(0x123, {0xAA})));
    ASSERT_TRUE(peerReceived.waitForCount(1));
    ASSERT_TRUE(canif->waitUntilDelivered());
    EXPECT_EQ(sent.count(), 1u);
    EXPECT_EQ(received.count(), 0u); // the writer does not hear its own frame
}

TEST_F(CANifTest, KovantaShortFrame0x712IsDeliveredAs0x232)
{
    struct Case
    {
        CanConfig config;
        std::size_t length;
        bool relabelled;
    };
    for (const Case& c :
         {Case{CanConfig::FD, 0, true}, Case{CanConfig::FD, 6, true}, Case{CanConfig::FD, 7, false},
          Case{CanConfig::FD, 8, false}, Case{CanConfig::CLASSIC, 2, false}, Case{CanConfig::NOT_DEFINED, 2, false}}) {
        canif->setCanConfig(c.config);
        RecordingListener at712, at232, all, sent232;
        canif->addMessageListener(&at712, {0x712});
        canif->addMessageListener(&at232, {0x232});
        canif->addMessageListener(&all);
        canif->addOutgoingMessageListener(&sent232, {0x232});
        const std::vector<std::uint8_t> data(c.length, 0x5A);
        receive(CANMessage(0x712, data, 777));
        ASSERT_TRUE(canif->writeImpl(CANMessage(0x712, data)));
        ASSERT_TRUE(canif->waitUntilDelivered());

        EXPECT_EQ(at712.count(), c.relabelled ? 0u : 1u);
        EXPECT_EQ(at232.count(), c.relabelled ? 1u : 0u);
        EXPECT_EQ(sent232.count(), c.relabelled ? 1u : 0u); // sent frames are relabelled alike
        ASSERT_EQ(all.count(), 1u);
        const CANMessage got = all.frames().front();
        EXPECT_EQ(got.getId(), c.relabelled ? 0x232 : 0x712);
        EXPECT_EQ(got.getTimestamp(), 777);
        EXPECT_EQ(std::vector<std::uint8_t>(got.getData().begin(), got.getData().end()), data);
        canif->removeAllListeners();
    }
}

TEST_F(CANifTest, AThrowingListenerIsReportedAndTheNextOneStillReceives)
{
    gantrel::utility::OutputConsole::resetForTesting();
    auto console = std::make_shared<CapturingConsole>();
    gantrel::utility::OutputConsole::init(console);

    ThrowingListener thrower;
    RecordingListener next;
    canif->addMessageListener(&thrower, {0x100});
    canif->addMessageListener(&next, {0x100});
    receive(CANMessage(0x100, {1}));
    EXPECT_EQ(next.count(), 1u);
    ASSERT_EQ(console->lines().size(), 1);
    EXPECT_THAT(console->lines().front().toStdString(),
                ::testing::MatchesRegex("Debug>> Error in listener: .*ThrowingListener :::: listener broke"));
    canif->removeAllListeners();
    gantrel::utility::OutputConsole::resetForTesting();
}

TEST_F(CANifTest, DebugErrorInstallsTheFallbackConsoleWhenNoneIsInstalled)
{
    gantrel::utility::OutputConsole::resetForTesting();
    ::testing::internal::CaptureStderr();
    CANif::debugError(QStringLiteral("boom"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(gantrel::utility::OutputConsole::instance(), nullptr);
    EXPECT_NE(dynamic_cast<CANif::FallbackConsole*>(gantrel::utility::OutputConsole::instance().get()), nullptr);
    EXPECT_EQ(err, "Debug>> boom\nDebug>> boom\n"); // console line and facade line
    gantrel::utility::OutputConsole::resetForTesting();
}

TEST_F(CANifTest, WithOneThreadFramesArriveInDispatchOrder)
{
    RecordingListener l;
    canif->addMessageListener(&l);
    for (int i = 0; i < 2000; ++i)
        canif->receiveFromBus(CANMessage(i & 0x7FF, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}));
    ASSERT_TRUE(l.waitForCount(2000));
    const auto frames = l.frames();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(frames[i].getData()[0] | frames[i].getData()[1] << 8, i);
}

TEST_F(CANifTest, AListenerMayRemoveItselfWhileReceiving)
{
    struct SelfRemoving : gantrel::connectivity::CANMessageListener
    {
        CANif* canif = nullptr;
        std::atomic<int> calls{0};
        void receiveCANMessage(const CANMessage&) override
        {
            ++calls;
            canif->removeMessageListener(this);
        }
    } listener;
    listener.canif = canif.get();
    canif->addMessageListener(&listener, {0x100});
    canif->addMessageListener(&listener);
    receive(CANMessage(0x100, {1}));
    receive(CANMessage(0x100, {1}));
    EXPECT_EQ(listener.calls.load(), 1); // the catch-all list was taken after the removal
}

TEST(CANifStaticTest, ByteArrayToHex)
{
    EXPECT_EQ(CANif::byteArray2Hex(QByteArray("\x01\xAB", 2)), "01 ab ");
    EXPECT_EQ(CANif::byteArray2Hex(QByteArray("")), "");
    EXPECT_EQ(CANif::byteArray2Hex(QByteArray()), "null");
    const std::uint8_t bytes[] = {0x00, 0xFF};
    EXPECT_EQ(CANif::byteArray2Hex(bytes), "00 ff ");
}

TEST(CANifStaticTest, ToStringIsTypeHyphenAndAStableHexNumber)
{
    LoopbackCANif::Options options;
    options.type = CANInterfaceType::USBTIN;
    LoopbackCANif canif(LoopbackBus::create(), options);
    const QString text = QString::fromStdString(canif.toString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^USBTIN-[0-9a-f]+$")).match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(canif.toString(), text.toStdString());
}

TEST(CANifStaticTest, PoolHasMinOfProcessorsAndTwoThreads)
{
    const int expected = std::min<int>(std::max(1u, std::thread::hardware_concurrency()), 2);
    EXPECT_EQ(CANif::defaultDispatcherThreads(), expected);
    LoopbackCANif canif(LoopbackBus::create());
    EXPECT_EQ(canif.dispatcherThreads(), expected);
}

TEST(CANifStaticTest, EnumerationsHaveTheirValuesInOrder)
{
    using gantrel::connectivity::kCANInterfaceTypes;
    using gantrel::connectivity::kCanConfigs;
    ASSERT_EQ(kCANInterfaceTypes.size(), 10u);
    EXPECT_EQ(gantrel::connectivity::toString(kCANInterfaceTypes[1]), "USBTIN");
    EXPECT_EQ(gantrel::connectivity::toString(kCANInterfaceTypes[9]), "TCP_SIMULATOR");
    ASSERT_EQ(kCanConfigs.size(), 3u);
    EXPECT_EQ(gantrel::connectivity::toString(kCanConfigs[1]), "CLASSIC");
    EXPECT_EQ(gantrel::connectivity::toString(kCanConfigs[2]), "FD");
}

} // namespace
