// The link engine against a simulated unit, through the real XMODEM link: response waits,
// routing into the records, live-data requesters, the model's request frames.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/usb/USBCommunicator.h"
#include "support/arvion/SimulatedTorvelUnit.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include "arvion/torvel/TorvelFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <span>
#include <thread>

using gantrel::arvion::torvel::Torvel;
using gantrel::arvion::torvel::properties::BMSErrorMemory;
using gantrel::arvion::torvel::usb::USBCommunicator;
using gantrel::test::eventually;
using gantrel::test::arvion::SimulatedTorvelUnit;
using gantrel::test::arvion::TorvelOnSimulatedUnit;
using gantrel::test::quorra::CapturingConsole;
using gantrel::utility::OutputConsole;
using Reply = SimulatedTorvelUnit::Reply;
using namespace std::chrono_literals;

namespace {

QByteArray frame(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (const int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

QByteArray py(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

// Waits with a generous limit for a result the test expects to come.
bool resultOf(std::future<bool>& f, std::chrono::milliseconds limit = 10s)
{
    if (f.wait_for(limit) != std::future_status::ready)
        throw std::runtime_error("the request did not complete");
    return f.get();
}

USBCommunicator::Timings timings(std::chrono::milliseconds answer)
{
    USBCommunicator::Timings t;
    t.answer = answer;
    t.diagnosis = answer;
    t.bmsErrorMemory = answer;
    t.batteryStart = answer;
    return t;
}

// A model linked to a simulated unit, with a debug console that keeps the link's lines.
struct USBCommunicatorTest : ::testing::Test
{
    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
    }
    void TearDown() override
    {
        link.reset();
        OutputConsole::resetForTesting();
    }
    // Long waits: a request that completes before they pass did not wait for a time-out.
    void connect(std::chrono::milliseconds answer = 60s, double version = 2.21)
    {
        link = std::make_unique<TorvelOnSimulatedUnit>(version, timings(answer));
    }
    Torvel& torvel() { return link->torvel(); }
    SimulatedTorvelUnit& unit() { return link->unit(); }
    USBCommunicator& engine() { return torvel().getCommunicator(); }
    bool consoleHas(const QString& text) const
    {
        return console->lines().contains(QStringLiteral("E Debug>> ") + text);
    }

    std::shared_ptr<CapturingConsole> console = std::make_shared<CapturingConsole>(true);
    std::unique_ptr<TorvelOnSimulatedUnit> link;
};

TEST_F(USBCommunicatorTest, RequestsWithoutAWaitCompleteAtOnceWhetherOrNotTheUnitAnswers)
{
    connect();
    for (const QByteArray& request : {frame({3, 5}), frame({4, 2}), frame({5, 1}), frame({5, 16}), frame({5, 17}),
                                      frame({5, 18}), frame({16, 3}), frame({9, 9})}) {
        auto done = engine().updateSendQueue(request);
        EXPECT_TRUE(resultOf(done)) << request.toHex().constData();
        EXPECT_EQ(engine().generateResponseLock(request.at(0), request.at(1)), nullptr);
    }
    EXPECT_TRUE(unit().waitForFrames(16, 3, 1));
}

// The response-wait table: time-outs and expected answers by [group, item].
TEST(USBCommunicatorTableTest, ResponseWaitsByRequest)
{
    struct Row
    {
        int group, item;
        std::chrono::milliseconds timeout;
    };
    const Row rows[] = {{1, 2, 1000ms},  {1, 4, 1000ms},  {1, 6, 1000ms},  {1, 8, 1000ms},  {2, 2, 1000ms},
                        {2, 4, 1000ms},  {2, 6, 1000ms},  {3, 2, 1000ms},  {3, 6, 1000ms},  {3, 0xF1, 1000ms},
                        {4, 1, 1000ms},  {5, 5, 1000ms},  {6, 1, 1000ms},  {6, 2, 1000ms},  {6, 4, 1000ms},
                        {6, 6, 1000ms},  {7, 1, 1000ms},  {7, 4, 1000ms},  {7, 5, 1000ms},  {7, 6, 1000ms},
                        {7, 8, 15000ms}, {7, 9, 12000ms}, {7, 10, 1000ms}, {16, 1, 1000ms}, {16, 2, 6000ms}};
    Torvel model;
    for (const Row& r : rows) {
        const auto wait = model.getCommunicator().generateResponseLock(static_cast<std::int8_t>(r.group),
                                                                       static_cast<std::int8_t>(r.item));
        ASSERT_NE(wait, nullptr) << r.group << "," << r.item;
        EXPECT_EQ(wait->timeout(), r.timeout) << r.group << "," << r.item;
        // [7,6] waits for the announced number of logs, none before an announcement.
        EXPECT_EQ(wait->expected(), r.group == 7 && r.item == 6 ? 0 : 1) << r.group << "," << r.item;
    }
    for (const auto& [group, item] : {std::pair{3, 1}, {3, 4}, {3, 5}, {4, 2}, {5, 1}, {6, 7}, {16, 3}, {7, 2}})
        EXPECT_EQ(model.getCommunicator().generateResponseLock(static_cast<std::int8_t>(group),
                                                               static_cast<std::int8_t>(item)),
                  nullptr);
}

// Every fault answer announces the number of faults; the request waits for that many.
struct FaultCase
{
    const char* name;
    double version;
    int count;    // the number the answers announce
    int answered; // how many the unit sends
    bool complete;
};

struct USBCommunicatorFaultTest : USBCommunicatorTest, ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(USBCommunicatorFaultTest, WaitsForEveryAnnouncedFault)
{
    const FaultCase& c = GetParam();
    connect(c.complete ? 60s : 300ms, c.version);
    QStringList commands;
    for (int n = 1; n <= c.answered; ++n)
        commands << QStringLiteral("fault %1 number=%2 count=%3 type=%4")
                        .arg(c.version, 0, 'f', 2)
                        .arg(n)
                        .arg(c.count)
                        .arg(0x20 + n);
    std::vector<Reply> replies;
    for (const auto& payload : torveltest::buildFrames(commands))
        replies.push_back(SimulatedTorvelUnit::answer(7, 1, torveltest::toArray(payload)));
    unit().setAnswers(7, 1, replies);

    auto done = engine().updateSendQueue(frame({7, 1}));
    EXPECT_EQ(resultOf(done), c.complete);
    ASSERT_TRUE(eventually([&] { return torvel().getFaultMemory().getFaultMemory().size() == c.answered; }));
    EXPECT_EQ(torvel().getFaultMemory().getNumberOfFaults(), c.version >= 2.21 ? c.count : c.count & 0xFF);
    EXPECT_EQ(consoleHas(QStringLiteral("Timeout!: Command 7 Subcommand:1")), !c.complete);
}

INSTANTIATE_TEST_SUITE_P(Faults, USBCommunicatorFaultTest,
                         ::testing::Values(FaultCase{"threeOfThree", 2.21, 3, 3, true},
                                           FaultCase{"twoOfThree", 2.21, 3, 2, false},
                                           // From 2.21 the count is 16 bits: 259 announced, three sent.
                                           FaultCase{"wideCount", 2.21, 259, 3, false},
                                           // Before 2.21 only the low byte counts: 259 is read as 3.
                                           FaultCase{"narrowCount", 2.20, 259, 3, true}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(USBCommunicatorTest, LogsAnnouncedAsZeroAreWaitedForWithoutWaiting)
{
    connect();
    unit().setAnswer(7, 4, py(QStringLiteral("count n=0")));
    auto announced = engine().updateSendQueue(frame({7, 4}));
    ASSERT_TRUE(resultOf(announced));
    EXPECT_EQ(engine().numberOfLogs(), 0);
    auto logs = engine().updateSendQueue(frame({7, 6}));
    EXPECT_TRUE(resultOf(logs));

    unit().setAnswer(7, 4, py(QStringLiteral("count n=2")));
    auto again = engine().updateSendQueue(frame({7, 4}));
    ASSERT_TRUE(resultOf(again));
    EXPECT_EQ(engine().numberOfLogs(), 2);
    EXPECT_EQ(engine().generateResponseLock(7, 6)->expected(), 2);
}

// The battery error memory comes in parts: each part with "last" 0 makes the request wait for
// one more.
TEST_F(USBCommunicatorTest, BatteryErrorMemoryInThreePartsCompletesAfterTheLast)
{
    connect(300ms);
    const auto parts =
        torveltest::buildFrames({QStringLiteral("bms 0 1:2022:1:2:3:4:5:1"), QStringLiteral("bms 0 2:2022:1:2:3:4:5:2"),
                                 QStringLiteral("bms 1 4:2022:1:2:3:4:5:3")});
    unit().setAnswers(7, 9,
                      {SimulatedTorvelUnit::answer(7, 9, torveltest::toArray(parts[0])),
                       SimulatedTorvelUnit::answer(7, 9, torveltest::toArray(parts[1])),
                       SimulatedTorvelUnit::answer(7, 9, torveltest::toArray(parts[2]))});
    torvel().read_bms_error_memory();
    ASSERT_TRUE(eventually([&] { return torvel().get_bms_error_memory().isComplete(); }));
    EXPECT_EQ(torvel().get_bms_error_memory().getErrors().size(), 3);
    // The request held the queue until the last part: the next request comes after it.
    auto next = engine().updateSendQueue(frame({5, 16}));
    ASSERT_TRUE(resultOf(next));
    EXPECT_FALSE(consoleHas(QStringLiteral("Timeout!: Command 7 Subcommand:9")));

    // Without its last part the request times out.
    unit().setAnswers(7, 9,
                      {SimulatedTorvelUnit::answer(7, 9, torveltest::toArray(parts[0])),
                       SimulatedTorvelUnit::answer(7, 9, torveltest::toArray(parts[1]))});
    auto partial = engine().updateSendQueue(frame({7, 9}));
    EXPECT_FALSE(resultOf(partial));
    EXPECT_TRUE(consoleHas(QStringLiteral("Timeout!: Command 7 Subcommand:9")));
}

TEST_F(USBCommunicatorTest, AnUnansweredRemoteLightRequestNamesItsItemAsSignedByte)
{
    connect(200ms);
    auto done = engine().updateSendQueue(frame({3, 0xF1}));
    EXPECT_FALSE(resultOf(done));
    EXPECT_TRUE(consoleHas(QStringLiteral("Timeout!: Command 3 Subcommand:-15")));
}

TEST_F(USBCommunicatorTest, ALateAnswerStillFillsItsRecordAndCountsForTheNewestWait)
{
    connect(200ms);
    const QByteArray payload = py(QStringLiteral("component serial=123456 variant=2 hw=7"));
    unit().setAnswers(1, 6, {SimulatedTorvelUnit::answer(1, 6, payload, 600ms)});
    auto late = engine().updateSendQueue(frame({1, 6}));
    EXPECT_FALSE(resultOf(late));
    ASSERT_TRUE(eventually([&] { return torvel().getRemoteProductionData().snapshot().serialNumber.has_value(); }));
    EXPECT_EQ(*torvel().getRemoteProductionData().snapshot().serialNumber, 123456);
    EXPECT_EQ(torvel().getRemoteProductionData().snapshot().hardwareVersion, 7);
}

TEST_F(USBCommunicatorTest, LiveDataStopsOnlyWhenTheLastRequesterStops)
{
    connect();
    unit().setLiveData({py(QStringLiteral("live state=255"))});
    auto first = torvel().startLiveData(QStringLiteral("PageA"));
    EXPECT_TRUE(resultOf(first));
    auto second = torvel().startLiveData(QStringLiteral("PageB"));
    EXPECT_TRUE(resultOf(second));
    auto again = torvel().startLiveData(QStringLiteral("PageB")); // one requester, counted once
    EXPECT_TRUE(resultOf(again));
    EXPECT_EQ(link->takeFrames().size(), 3u);

    torvel().stopLiveData(QStringLiteral("PageB"));
    EXPECT_TRUE(link->takeFrames().empty()); // PageA still watches
    EXPECT_TRUE(unit().isStreaming());
    torvel().stopLiveData(QStringLiteral("PageA"));
    const auto stopped = link->takeFrames();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0], frame({4, 2}));
    EXPECT_FALSE(unit().isStreaming());
    EXPECT_TRUE(torvel().getLiveData().snapshot().torvelInternalState.has_value());
}

// A burst of messages of different lengths: each is decoded from the bytes of its own transfer
// only. The cut fault answer is one block long and so too short for a fault.
TEST_F(USBCommunicatorTest, ABurstOfMixedLengthsIsDecodedEachFromItsOwnBytes)
{
    connect();
    const auto payloads = torveltest::buildFrames(
        {QStringLiteral("usage mileage=4321 avg_power=250 cycles=77 battery5=99999"),
         QStringLiteral("fault 2.21 number=1 count=2 type=0x33 km=11"),
         QStringLiteral("fault 2.21 number=2 count=2 type=0x34 km=22"),
         QStringLiteral("sysinfo minor=21 major=2 battery_serial=555"), QStringLiteral("count n=9")});
    const auto bytes = [&](std::size_t i) { return torveltest::toArray(payloads[i]); };
    Reply cut = SimulatedTorvelUnit::answer(7, 1, bytes(1));
    cut.length = 32;
    for (const Reply& r : {SimulatedTorvelUnit::answer(6, 2, bytes(0)), cut, SimulatedTorvelUnit::answer(7, 10, bytes(4)),
                           SimulatedTorvelUnit::answer(7, 1, bytes(2)), SimulatedTorvelUnit::answer(6, 1, bytes(3))})
        unit().push(r);
    ASSERT_TRUE(unit().waitUntilSent(10s));
    ASSERT_TRUE(eventually([&] { return torvel().getSystemInfoData().snapshot().batterySerialNumber.has_value(); }));
    ASSERT_TRUE(eventually([&] { return torvel().getFaultMemory().getFaultMemory().size() == 1; }));
    const auto faults = torvel().getFaultMemory().getFaultMemory();
    EXPECT_EQ(faults.front().faultNumber, 2);
    EXPECT_EQ(faults.front().type, 0x34);
    ASSERT_TRUE(eventually([&] { return torvel().getTorvelUsageData().snapshot().totalMileage.has_value(); }));
    const auto usage = torvel().getTorvelUsageData().snapshot();
    EXPECT_EQ(usage.totalMileage, 4321);
    EXPECT_EQ(usage.averagePower, 250);
    EXPECT_EQ(*torvel().getSystemInfoData().snapshot().batterySerialNumber, 555);
    EXPECT_DOUBLE_EQ(torvel().getStatus().getSoftwareVersion(), 2.21);
}

// Frames as the unit receives them, against the Python builder.
TEST_F(USBCommunicatorTest, RequestFramesMatchTheIndependentBuilder)
{
    connect(60s, 2.11);
    torvel().writeConfigurationData(0x1234, 2100, 45, 25, 120, true, 2, false, 250, 400, 550, 10, true, -3, 4, -5,
                                    false, 7);
    torvel().writeRidingBehaviourData(100, 15, 73, 210, 35, 228, 250, 60, 109, 1, 2, 3);
    torvel().writeRemoteConfigurationData(true, 555, true, 30, false);
    // The heart-beat goes past the queue, so it may overtake the writes.
    engine().sendHeartBeat(QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    engine().sendHeartBeat(QByteArray("\x09", 1));
    std::vector<QByteArray> frames;
    std::vector<QByteArray> beats;
    for (const QByteArray& f : link->takeFrames())
        (f.at(0) == 6 && f.at(1) == 7 ? beats : frames).push_back(f);
    ASSERT_TRUE(unit().waitForFrames(6, 7, 2));
    for (const QByteArray& f : unit().receivedFrames(6, 7))
        if (std::find(beats.begin(), beats.end(), f) == beats.end())
            beats.push_back(f);
    frames.insert(frames.end(), beats.begin(), beats.end());
    const auto expected = torveltest::buildFrames(
        {QStringLiteral("configwrite 0x1234 500 15 0 2100 45 25 120 1 2 0 250 400 550 10 1 -3 4 -5 0 7"),
         QStringLiteral("ridingwrite 100 15 73 210 35 228 250 60 109 1 2 3"),
         QStringLiteral("remotewrite 1 555 1 30 0 2 11"), QStringLiteral("pack <BBBBBBB 6 7 1 2 3 4 5"),
         QStringLiteral("pack <BBBBBBB 6 7 9 0 0 0 0")});
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].toHex(), torveltest::toArray(expected[i]).toHex()) << i;
    // The shaft offset and its complement.
    EXPECT_EQ(frames[0].mid(2, 2).toHex(), "3412");
    EXPECT_EQ(frames[0].mid(29, 2).toHex(), "cbed");
}

TEST_F(USBCommunicatorTest, TheReadOutQueuesThirteenReadsInTheUnitsOrder)
{
    connect(100ms);
    torvel().readTorvelData();
    const auto frames = link->takeFrames();
    const std::vector<QByteArray> expected = {frame({6, 1}), frame({1, 2}), frame({2, 2}), frame({6, 2}), frame({2, 4}),
                                              frame({2, 6}), frame({1, 4}), frame({6, 4}), frame({3, 2}), frame({1, 6}),
                                              frame({1, 8}), frame({3, 6}), frame({6, 6})};
    EXPECT_EQ(frames, expected);
}

struct FaultMemoryCase
{
    const char* name;
    double version;
    int count;
    std::vector<QByteArray> frames;
};

struct USBCommunicatorFaultMemoryTest : USBCommunicatorTest, ::testing::WithParamInterface<FaultMemoryCase>
{
};

TEST_P(USBCommunicatorFaultMemoryTest, ReadsTheFaultMemoryByItsCount)
{
    const FaultMemoryCase& c = GetParam();
    connect(200ms, c.version);
    unit().setAnswer(7, 10, py(QStringLiteral("count n=%1").arg(c.count)));
    // A fault from an earlier read that must not survive the new one.
    gantrel::arvion::torvel::properties::Fault old;
    old.faultNumber = 7;
    old.faultCount = 9;
    torvel().getFaultMemory().addFault(old);
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction(
        [&](const gantrel::utility::PropertyChangeEvent&) { ++changes; });
    torvel().getFaultMemory().addPropertyChangeListener(listener);
    torvel().readFaultMemory();
    EXPECT_EQ(link->takeFrames(), c.frames);
    EXPECT_TRUE(torvel().getFaultMemory().getFaultMemory().isEmpty());
    if (c.count == 0 && c.version >= 2.12) {
        EXPECT_GE(changes, 1); // emptied with an event
    }
    torvel().getFaultMemory().removePropertyChangeListener(listener.get());
}

INSTANTIATE_TEST_SUITE_P(Versions, USBCommunicatorFaultMemoryTest,
                         ::testing::Values(FaultMemoryCase{"emptyAt212", 2.12, 0, {frame({7, 10})}},
                                           FaultMemoryCase{"threeAt212", 2.12, 3, {frame({7, 10}), frame({7, 1})}},
                                           // Before 2.12 there is no count request: the faults are read at once.
                                           FaultMemoryCase{"before212", 2.11, 0, {frame({7, 1})}}),
                         [](const ::testing::TestParamInfo<FaultMemoryCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(USBCommunicatorTest, AfterStopThreadRequestsCompleteFalseAtOnceAndNothingIsSent)
{
    connect();
    ASSERT_TRUE(link->takeFrames().empty());
    engine().stopThread();
    EXPECT_FALSE(engine().isRunning());
    auto done = engine().updateSendQueue(frame({6, 1}));
    ASSERT_EQ(done.wait_for(0ms), std::future_status::ready);
    EXPECT_FALSE(done.get());
    auto count = torvel().readNumberOfFaults();
    ASSERT_EQ(count.wait_for(0ms), std::future_status::ready);
    EXPECT_FALSE(count.get());
}

TEST_F(USBCommunicatorTest, AShortAnswerReleasesNothingAndAnUnknownOneIsReported)
{
    connect(200ms, 2.11);
    // Cut to one block: too short for the system information, so the request times out and the
    // record and the version stay as they were.
    Reply cut = SimulatedTorvelUnit::answer(6, 1, py(QStringLiteral("sysinfo minor=8 major=1")));
    cut.length = 32;
    unit().setAnswers(6, 1, {cut});
    auto info = torvel().readSystemInfoData();
    EXPECT_FALSE(resultOf(info));
    EXPECT_TRUE(consoleHas(QStringLiteral("Timeout!: Command 6 Subcommand:1")));
    EXPECT_FALSE(torvel().softwareVersion().has_value());
    EXPECT_DOUBLE_EQ(torvel().getStatus().getSoftwareVersion(), 2.11);

    unit().setAnswer(6, 1, py(QStringLiteral("sysinfo minor=8 major=1")));
    auto whole = torvel().readSystemInfoData();
    EXPECT_TRUE(resultOf(whole));
    EXPECT_EQ(torvel().softwareVersion(), QStringLiteral("1.08"));
    EXPECT_DOUBLE_EQ(torvel().getStatus().getSoftwareVersion(), 1.08);

    unit().push(SimulatedTorvelUnit::answer(9, 9, QByteArray(4, '\0')));
    ASSERT_TRUE(eventually([&] { return consoleHas(QStringLiteral("dispatch(): Received message not valid!")); }));
}

TEST_F(USBCommunicatorTest, TheRestartGoesPastTheQueueAndReachesTheUnitsHook)
{
    connect(60s);
    std::promise<void> restarted;
    unit().setRestartHook([&] { restarted.set_value(); });
    // A request that holds the queue for its whole wait: the restart overtakes it.
    auto held = engine().updateSendQueue(frame({6, 2}));
    ASSERT_TRUE(unit().waitForFrames(6, 2, 1));
    torvel().restartTorvelUSB(true);
    ASSERT_EQ(restarted.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(held.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(unit().receivedFrames().back(), frame({5, 1}));
    engine().stopThread();
    EXPECT_FALSE(held.get());
}

// The device opened again before its loss was seen (re-plugged under the same path): the old
// handle is closed, which ends the link's loop, and the link starts afresh on the new one.
TEST_F(USBCommunicatorTest, OpeningTheDeviceAgainRestartsTheLink)
{
    connect(300ms);
    unit().setAnswer(6, 1, py(QStringLiteral("sysinfo minor=21 major=2")));
    auto before = torvel().readSystemInfoData();
    ASSERT_TRUE(resultOf(before));
    unit().close();
    ASSERT_TRUE(eventually([&] { return !engine().isLinkRunning(); }));
    ASSERT_TRUE(torvel().startUSBCommunication(link->unitPointer()));
    EXPECT_EQ(unit().openCount(), 2);
    auto after = torvel().readSystemInfoData();
    EXPECT_TRUE(resultOf(after));
}

// ---- bounds of the multi-part answers -------------------------------------------------------

QByteArray message(int group, int item, const QByteArray& payload)
{
    return frame({group, item}) + payload;
}

void routeTo(USBCommunicator& engine, const QByteArray& bytes)
{
    engine.route(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size())));
}

// Battery error memory parts as the link carries them: "more follows" with as many entries as
// fit into one transfer (78), and a last part with one entry.
struct BatteryParts
{
    QByteArray more;
    QByteArray last;
};

BatteryParts batteryParts()
{
    QString more = QStringLiteral("bms 0");
    for (int n = 0; n < 78; ++n)
        more += QStringLiteral(" 1:2022:1:2:3:4:5:%1").arg(n);
    const auto built = torveltest::buildFrames({more, QStringLiteral("bms 1 2:2022:1:2:3:4:5:900")});
    return {message(7, 9, torveltest::toArray(built[0])), message(7, 9, torveltest::toArray(built[1]))};
}

// Parts that come when no read is under way (none asked yet, or after the read ended with its
// last part) fill nothing: a unit that keeps sending them cannot grow the memory.
TEST_F(USBCommunicatorTest, BatteryErrorPartsOutsideAReadFillNothing)
{
    connect();
    const BatteryParts parts = batteryParts();
    auto& memory = torvel().get_bms_error_memory();
    for (int i = 0; i < 1000; ++i)
        routeTo(engine(), parts.more);
    routeTo(engine(), parts.last);
    EXPECT_EQ(memory.getErrors().size(), 0);
    EXPECT_EQ(memory.getRows().size(), 0);
    EXPECT_FALSE(memory.isComplete());

    unit().setAnswers(7, 9, {SimulatedTorvelUnit::answer(7, 9, parts.last.mid(2))});
    torvel().read_bms_error_memory();
    // The next request runs once the read has ended.
    auto next = engine().updateSendQueue(frame({5, 16}));
    ASSERT_TRUE(resultOf(next));
    ASSERT_TRUE(memory.isComplete());
    for (int i = 0; i < 1000; ++i)
        routeTo(engine(), parts.more);
    EXPECT_EQ(memory.getErrors().size(), 1);
    EXPECT_TRUE(memory.isComplete());
}

// During a read the memory takes no more errors than the battery's memory holds, however many
// parts come; the read still ends with its last part.
TEST_F(USBCommunicatorTest, AFloodOfPartsDuringAReadStopsAtTheMemorysSize)
{
    connect();
    const BatteryParts parts = batteryParts();
    auto& memory = torvel().get_bms_error_memory();
    auto read = engine().updateSendQueue(frame({7, 9})); // the unit answers nothing itself
    ASSERT_TRUE(unit().waitForFrames(7, 9, 1));
    const int floods = static_cast<int>(BMSErrorMemory::kCapacity / 78) + 100;
    for (int i = 0; i < floods; ++i)
        routeTo(engine(), parts.more);
    EXPECT_EQ(memory.getErrors().size(), BMSErrorMemory::kCapacity);
    EXPECT_FALSE(memory.isComplete());
    routeTo(engine(), parts.last);
    EXPECT_TRUE(resultOf(read));
    EXPECT_TRUE(memory.isComplete());
    EXPECT_EQ(memory.getErrors().size(), BMSErrorMemory::kCapacity);
    EXPECT_EQ(memory.getRows().size(), BMSErrorMemory::kCapacity);
    // The entries came in order until the memory was full; the last part's one was dropped.
    EXPECT_EQ(memory.getErrors().back().number, BMSErrorMemory::kCapacity % 78 - 1);
}

// Every answer of a multi-part read renews its wait, but the read ends by its limit however
// many answers keep coming: battery error parts that always announce more, faults announcing
// the largest count, logs after the largest announced number.
struct FloodCase
{
    const char* name;
    int group, item;
    // Builder commands: the answer routed again and again while the request waits, and the log
    // count routed once before the request (none when empty).
    const char* answer;
    const char* logCount;
};

void PrintTo(const FloodCase& c, std::ostream* os)
{
    *os << c.name;
}

struct USBCommunicatorFloodTest : USBCommunicatorTest, ::testing::WithParamInterface<FloodCase>
{
};

TEST_P(USBCommunicatorFloodTest, AReadEndsByItsLimitHoweverManyAnswersArrive)
{
    const FloodCase& c = GetParam();
    USBCommunicator::Timings t = timings(60s);
    t.requestLimit = 500ms;
    link = std::make_unique<TorvelOnSimulatedUnit>(2.21, t);
    const QByteArray answer = message(c.group, c.item, py(QString::fromLatin1(c.answer)));
    if (*c.logCount)
        routeTo(engine(), message(7, 4, py(QString::fromLatin1(c.logCount))));
    const auto started = std::chrono::steady_clock::now();
    auto read = engine().updateSendQueue(frame({c.group, c.item}));
    ASSERT_TRUE(unit().waitForFrames(static_cast<std::uint8_t>(c.group), static_cast<std::uint8_t>(c.item), 1));
    std::atomic<bool> flooding{true};
    // Bounded, so that a read that never ends fails the test instead of hanging it.
    std::jthread flood([&] {
        for (int i = 0; i < 4000 && flooding.load(); ++i) {
            routeTo(engine(), answer);
            std::this_thread::sleep_for(2ms);
        }
    });
    const bool ended = read.wait_for(5s) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - started;
    flooding.store(false);
    flood.join();
    ASSERT_TRUE(ended) << "the read was still waiting after 5 s of answers";
    EXPECT_FALSE(read.get());
    EXPECT_GE(took, 500ms);
    EXPECT_TRUE(consoleHas(QStringLiteral("Timeout!: Command %1 Subcommand:%2").arg(c.group).arg(c.item)));
}

INSTANTIATE_TEST_SUITE_P(Floods, USBCommunicatorFloodTest,
                         ::testing::Values(FloodCase{"batteryErrorParts", 7, 9, "bms 0", ""},
                                           FloodCase{"faults", 7, 1, "fault 2.21 number=1 count=65535", ""},
                                           FloodCase{"logs", 7, 6, "pack <44x", "count n=65535"}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// The product text's version, including the unit's one-character minor numbers.
TEST(TorvelProductVersionTest, ParsesTheVersionAfterTheLastV)
{
    const std::pair<const char*, double> cases[] = {{"Torvel v2.21", 2.21},
                                                    {"Torvel v2.E", 2.21},
                                                    {"Torvel v2.<", 2.12},
                                                    {"Torvel v2.5b", 2.05},
                                                    {"Torvel v2.5", 2.5},
                                                    {"Torvel v2.0", 2.0},
                                                    {"vivid v 1.09 ", 1.09},
                                                    {"Torvel", 0.0},
                                                    {"Torvel v2.", 0.0},
                                                    {"Torvel vx.5", 0.0},
                                                    {"", 0.0},
                                                    {"v3", 3.0}};
    for (const auto& [text, version] : cases)
        EXPECT_DOUBLE_EQ(Torvel::parseProductForVersion(QString::fromLatin1(text)), version) << text;
}

} // namespace
