#include "quorra/eventlog/LogReader.h"
#include "connectivity/CANMessageListener.h"
#include "support/basic/LogRecords.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedEventLog.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "utility/OutputConsole.h"
#include "utility/WorkerThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using gantrel::quorra::eventlog::Log;
using gantrel::quorra::eventlog::LogReader;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::SimulatedEventLog;

namespace {

constexpr int RecordsPerSector = 20;

QJsonArray referenceMemory(const QString &version, int seed = 3, int recordsPerSector = RecordsPerSector)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(GANTREL_TEST_SOURCE_DIR "/quorra/eventlog/event_log_reference.py"),
             QStringLiteral("memory"), QString::number(seed), QString::number(recordsPerSector), version});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("reference failed: " + p.readAllStandardError().toStdString());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object()[QStringLiteral("sectors")].toArray();
}

// Eight sector images of one layout and the decoding of their records, newest first, from the
// independent reference (V2 unless asked).
const QJsonArray &memory(bool firstLayout = false)
{
    static const QJsonArray v2 = referenceMemory(QStringLiteral("V2"));
    static const QJsonArray v1 = referenceMemory(QStringLiteral("V1"));
    return firstLayout ? v1 : v2;
}

QByteArray image(int sector, bool firstLayout = false)
{
    return QByteArray::fromHex(memory(firstLayout)[sector][QStringLiteral("hex")].toString().toLatin1());
}

// "code|date|firmware|hardware|status|telemetry texts" per record, as the reference expects them
// for the sectors of `sectors` (the reference's sector list) in order.
QStringList expectedOf(const QJsonArray &sectors, const std::vector<int> &order)
{
    QStringList out;
    for (int s : order)
        for (const QJsonValue &r : sectors[s][QStringLiteral("expect")].toArray()) {
            QStringList texts;
            for (const QJsonValue &t : r[QStringLiteral("telemetry")].toArray())
                texts << t[1].toString();
            out << QStringList{r[QStringLiteral("code")].toString(),
                               QString::number(r[QStringLiteral("date")].toInteger()),
                               QString::number(r[QStringLiteral("fw")].toInteger()),
                               QString::number(r[QStringLiteral("hw")].toInt()),
                               r[QStringLiteral("status")].toString(),
                               texts.join(QLatin1Char(','))}
                       .join(QLatin1Char('|'));
        }
    return out;
}

QStringList expected(std::initializer_list<int> sectors, bool firstLayout = false)
{
    return expectedOf(memory(firstLayout), std::vector<int>(sectors));
}

QStringList decoded(const QList<Log> &logs)
{
    QStringList out;
    for (const Log &log : logs) {
        QStringList texts;
        for (const auto &entry : log.getTelemetryFormatted())
            texts << entry.second;
        out << QStringList{log.getEvent().getCode(),
                           QString::number(log.getDate()),
                           QString::number(log.getDeviceFwVersion()),
                           QString::number(log.getDeviceHwVersion()),
                           gantrel::quorra::toString(log.getDeviceStatus()),
                           texts.join(QLatin1Char(','))}
                   .join(QLatin1Char('|'));
    }
    return out;
}

class RecordingNotifier : public gantrel::utility::ProgressNotifier
{
public:
    void updateProgress(double fraction) override
    {
        std::lock_guard lock(m_mutex);
        progress.push_back(fraction);
    }
    void updateFinished(bool complete) override
    {
        std::lock_guard lock(m_mutex);
        finished.push_back(complete);
    }
    std::mutex m_mutex;
    std::vector<double> progress;
    std::vector<bool> finished;
};

// The process's console, installed once.
std::shared_ptr<CapturingConsole> capturingConsole()
{
    static const std::shared_ptr<CapturingConsole> console = [] {
        auto c = std::make_shared<CapturingConsole>();
        gantrel::utility::OutputConsole::init(c);
        return c;
    }();
    return console;
}

// Runs `body` for each frame it receives (on the dispatcher thread that delivers it).
class HoldingListener : public gantrel::connectivity::CANMessageListener
{
public:
    explicit HoldingListener(std::function<void(const gantrel::connectivity::CANMessage &)> body)
        : m_body(std::move(body))
    {
    }
    void receiveCANMessage(const gantrel::connectivity::CANMessage &message) override { m_body(message); }

private:
    std::function<void(const gantrel::connectivity::CANMessage &)> m_body;
};

class LogReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_console->clear();
        auto [tool, display] = LoopbackCANif::createPair();
        m_tool = tool;
        m_display = display;
    }
    void TearDown() override
    {
        if (m_log)
            m_log->stop();
        if (HasFailure())
            std::cout << m_console->lines().join(QLatin1Char('\n')).toStdString() << std::endl;
    }

    SimulatedEventLog &start(SimulatedEventLog::Options options)
    {
        m_log = std::make_unique<SimulatedEventLog>(m_display, std::move(options));
        m_log->start();
        return *m_log;
    }

    static SimulatedEventLog::Options fullMemory(std::uint16_t oldest, std::uint16_t newest, bool firstLayout = false)
    {
        SimulatedEventLog::Options o;
        o.oldest = oldest;
        o.newest = newest;
        for (int s = 0; s < 8; ++s)
            o.sectors[s] = image(s, firstLayout);
        return o;
    }

    // Answers come at once, so waits only end early on a loaded machine; fewer completion
    // passes keep a sector that cannot complete short.
    static LogReader::Timings fast()
    {
        LogReader::Timings t;
        t.chunkTimeout = std::chrono::milliseconds(60);
        t.strayQuietTime = std::chrono::milliseconds(30);
        t.maxCompletionPasses = 20;
        return t;
    }

    bool hasLine(const QString &text) const
    {
        for (const QString &line : m_console->lines())
            if (line.contains(text))
                return true;
        return false;
    }

    std::shared_ptr<CapturingConsole> m_console = capturingConsole();
    std::shared_ptr<LoopbackCANif> m_tool;
    std::shared_ptr<LoopbackCANif> m_display;
    std::unique_ptr<SimulatedEventLog> m_log;
    RecordingNotifier m_notifier;
};

} // namespace

TEST(LogReaderSectorListTest, RunsFromTheNewestBackToTheOldest)
{
    using V = std::vector<std::uint16_t>;
    EXPECT_EQ(LogReader::sectorList(6, 1), (V{1, 0, 7, 6}));
    EXPECT_EQ(LogReader::sectorList(3, 3), (V{3}));
    EXPECT_EQ(LogReader::sectorList(0, 7), (V{7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(LogReader::sectorList(7, 0), (V{0, 7}));
    EXPECT_EQ(LogReader::sectorList(0xFFFF, 4), V{});
    EXPECT_EQ(LogReader::sectorList(0xFFFF, 7), (V{7}));
    EXPECT_EQ(LogReader::sectorList(3, 0xFFFF), (V{7, 6, 5, 4, 3}));
}

TEST(LogReaderSectorListTest, FirstSupportedFirmwareIs2_4Rc3)
{
    EXPECT_EQ(LogReader::FIRST_SUPPORTED_FW_VERSION, 0x02040300);
}

TEST_F(LogReaderTest, ReadsTheWholeMemoryNewestSectorFirst)
{
    start(fullMemory(3, 2));
    // Nothing is lost here: a generous chunk wait keeps a loaded machine from asking again and
    // then meeting the late first answers in the next sector.
    LogReader::Timings timings = fast();
    timings.chunkTimeout = std::chrono::milliseconds(1000);
    LogReader reader(m_tool, timings);
    QList<QList<Log>> perSector;
    EXPECT_TRUE(reader.read(&m_notifier, [&](const QList<Log> &logs) { perSector.append(logs); }));

    EXPECT_EQ(decoded(reader.getLogs()), expected({2, 1, 0, 7, 6, 5, 4, 3}));
    ASSERT_EQ(perSector.size(), 8);
    EXPECT_EQ(decoded(perSector[0]), expected({2}));
    EXPECT_EQ(m_notifier.progress, (std::vector<double>{0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0, 1.0}));
    EXPECT_EQ(m_notifier.finished, std::vector<bool>{true});
    EXPECT_TRUE(reader.isFinished());
}

TEST_F(LogReaderTest, ReadsALogOfTheFirstLayoutFromTheSimulatedBike)
{
    gantrel::test::quorra::SimulatedQuorraBike bike;
    bike.add<SimulatedEventLog>(fullMemory(6, 1, true));
    LogReader reader(bike.toolEnd(), fast());
    EXPECT_TRUE(reader.read(nullptr, {}));
    EXPECT_EQ(decoded(reader.getLogs()), expected({1, 0, 7, 6}, true));
}

TEST_F(LogReaderTest, EmptyMemoryAndMissingSectorsEndWithSuccess)
{
    {
        start(SimulatedEventLog::Options{});
        LogReader reader(m_tool, fast());
        int calls = 0;
        EXPECT_TRUE(reader.read(&m_notifier, [&](const QList<Log> &) { ++calls; }));
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(reader.getLogs().isEmpty());
        EXPECT_EQ(m_notifier.progress, std::vector<double>{1.0});
        EXPECT_TRUE(hasLine(QStringLiteral("Logs memory is empty")));
        m_log->stop();
    }
    // Sector 1 does not exist (0xFFFF), sector 0 has length 0: both read as empty.
    auto options = fullMemory(0, 2);
    options.sectors[1] = QByteArray();
    options.sectors[0] = QByteArray("");
    start(options);
    LogReader reader(m_tool, fast());
    QList<int> sizes;
    EXPECT_TRUE(reader.read(nullptr, [&](const QList<Log> &logs) { sizes.append(logs.size()); }));
    EXPECT_EQ(sizes, (QList<int>{RecordsPerSector, 0, 0}));
}

TEST_F(LogReaderTest, DroppedLateRepeatedAndStrayChunksStillGiveTheSector)
{
    auto options = fullMemory(4, 6);
    const std::uint16_t lastChunk = static_cast<std::uint16_t>((image(6).size() + 5) / 6 - 1);
    options.faults[6].dropFromBurst = {0, 7, 8, 9, lastChunk};
    options.faults[5].late = {3, 40};
    options.faults[5].repeat = true;
    options.faults[4].stray = {500, 501};
    options.faults[4].dropFromBurst = {11};
    start(options);

    LogReader reader(m_tool, fast());
    EXPECT_TRUE(reader.read(&m_notifier, {}));
    EXPECT_EQ(decoded(reader.getLogs()), expected({6, 5, 4}));
    const std::vector<std::uint16_t> asked = m_log->chunksAskedFor();
    for (std::uint16_t index :
         {std::uint16_t(0), std::uint16_t(7), std::uint16_t(8), std::uint16_t(9), lastChunk, std::uint16_t(11)})
        EXPECT_NE(std::find(asked.begin(), asked.end(), index), asked.end()) << index;
}

TEST_F(LogReaderTest, StrayChunkNeverCompletesASectorWithAChunkMissing)
{
    // Sector 1 lacks chunk 5 for good; a chunk beyond its end must not stand in for it.
    auto options = fullMemory(1, 2);
    options.faults[1].neverSend = {5};
    options.faults[1].stray = {static_cast<std::uint16_t>((image(1).size() + 5) / 6 + 3)};
    start(options);
    auto timings = fast();
    timings.maxCompletionPasses = 3;
    LogReader reader(m_tool, timings);
    QList<int> sizes;
    EXPECT_FALSE(reader.read(&m_notifier, [&](const QList<Log> &logs) { sizes.append(logs.size()); }));
    EXPECT_EQ(decoded(reader.getLogs()), expected({2}));
    EXPECT_EQ(sizes, QList<int>{RecordsPerSector});
    EXPECT_TRUE(hasLine(QStringLiteral("Error: too many errors")));
    EXPECT_TRUE(hasLine(QStringLiteral("Error: could not fetch memory logs, too many errors")));
    EXPECT_EQ(m_log->requestCount(2), 1 + 3);
    EXPECT_EQ(m_notifier.finished, std::vector<bool>{false});
}

TEST_F(LogReaderTest, AnswerNamingAnotherSectorIsRetried)
{
    auto options = fullMemory(0, 0);
    options.faults[0].wrongSectorAnswers = 2;
    start(options);
    LogReader reader(m_tool, fast());
    EXPECT_TRUE(reader.read(nullptr, {}));
    EXPECT_EQ(decoded(reader.getLogs()), expected({0}));
    EXPECT_EQ(m_log->requestCount(2), 3);
    EXPECT_TRUE(hasLine(QStringLiteral("Error: bad response to SECTOR_START 04 01 00 64 00 00 00 00 ")));
}

TEST_F(LogReaderTest, LateNoSuchSectorAnswerNeverEmptiesTheNextSector)
{
    // Sector 3 does not exist and the display answers its first two requests late, so the
    // reader asks again meanwhile: answers to earlier requests are still on their way when it
    // asks for sector 2.
    auto options = fullMemory(2, 3);
    options.sectors[3] = QByteArray();
    options.faults[3].lateAnswers = 2;
    options.faults[3].answerDelay = std::chrono::milliseconds(125);
    start(options);
    auto timings = fast();
    timings.sectorStartTimeout = std::chrono::milliseconds(100);
    timings.sectorAttempts = 5;
    LogReader reader(m_tool, timings);
    QList<int> sizes;
    EXPECT_TRUE(reader.read(nullptr, [&](const QList<Log> &logs) { sizes.append(logs.size()); }));
    EXPECT_EQ(sizes, (QList<int>{0, RecordsPerSector}));
    EXPECT_EQ(decoded(reader.getLogs()), expected({2}));
}

TEST_F(LogReaderTest, SectorEndOvertakingItsStartIsStillMatched)
{
    // One sector: the chunks asked for again while the burst still arrives answer late, and
    // would land in the next sector's buffer, which the protocol cannot tell apart.
    auto options = fullMemory(1, 1);
    options.faults[1].endFirst = true;
    start(options);
    LogReader reader(m_tool, fast());
    EXPECT_TRUE(reader.read(nullptr, {}));
    EXPECT_EQ(decoded(reader.getLogs()), expected({1}));
    EXPECT_EQ(m_log->requestCount(2), 1);
}

// The tool's dispatcher threads can hand a SECTOR_START over after the chunks that follow it
// and a chunk over after SECTOR_END: here one thread holds each SECTOR_START while the other
// delivers the burst, on sectors whose last chunk is short. Nothing is lost, so nothing is
// asked for again and every record arrives.
TEST_F(LogReaderTest, ABurstHandedOverBeforeItsStartIsNotAskedForAgain)
{
    SimulatedEventLog::Options options;
    options.oldest = 0;
    options.newest = 2;
    std::vector<std::int64_t> dates;
    for (int s = 0; s < 3; ++s) {
        std::vector<std::vector<std::uint8_t>> records;
        for (int i = 0; i < 127; ++i) {
            records.push_back(gantrel::test::logrecords::recordBytes(0x601126, 1706792700 + s * 1000 + i, i, false));
            dates.push_back(Log(std::span<const std::uint8_t>(records.back())).getDate());
        }
        options.sectors[static_cast<std::size_t>(s)] = gantrel::test::logrecords::sectorImage(records);
    }
    ASSERT_NE(options.sectors[0].size() % LogReader::ChunkSize, 0u);
    start(options);
    HoldingListener holder([](const gantrel::connectivity::CANMessage &m) {
        if (m.getLength() >= 1 && m.getData()[0] == static_cast<std::uint8_t>(LogReader::EventLogCmdResp::SECTOR_START))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    m_tool->addMessageListener(&holder, {0x455});
    LogReader::Timings timings = fast();
    timings.chunkTimeout = std::chrono::milliseconds(1000);
    LogReader reader(m_tool, timings);
    EXPECT_TRUE(reader.read(nullptr, {}));
    m_tool->removeMessageListener(&holder, {});
    std::vector<std::int64_t> read;
    for (const Log &log : reader.getLogs())
        read.push_back(log.getDate());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, dates);
    EXPECT_EQ(m_log->chunksAskedFor(), std::vector<std::uint16_t>{});
    EXPECT_EQ(m_log->requestCount(2), 3);
}

TEST_F(LogReaderTest, DisconnectBetweenSectorsFailsAndKeepsWhatWasRead)
{
    start(fullMemory(0, 3));
    LogReader reader(m_tool, fast());
    QList<int> sizes;
    // The interface goes away right after the second sector has been handed over.
    EXPECT_FALSE(reader.read(&m_notifier, [&](const QList<Log> &logs) {
        sizes.append(logs.size());
        if (sizes.size() == 2)
            m_tool->setConnected(false);
    }));
    EXPECT_EQ(decoded(reader.getLogs()), expected({3, 2}));
    EXPECT_EQ(sizes, (QList<int>{RecordsPerSector, RecordsPerSector}));
    EXPECT_EQ(m_notifier.progress, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(m_notifier.finished, std::vector<bool>{false});
    EXPECT_EQ(m_log->requestCount(2), 2);
}

TEST_F(LogReaderTest, DisconnectWhileChunksAreMissingEndsWithoutFurtherAttempts)
{
    auto options = fullMemory(0, 1);
    options.faults[0].neverSend = {2};
    options.afterSector = [this](std::uint16_t sector) {
        if (sector == 0)
            m_tool->setConnected(false);
    };
    start(options);
    LogReader reader(m_tool, fast());
    EXPECT_FALSE(reader.read(&m_notifier, {}));
    EXPECT_EQ(decoded(reader.getLogs()), expected({1}));
    EXPECT_EQ(m_log->requestCount(2), 2); // one attempt for each sector
    EXPECT_TRUE(hasLine(QStringLiteral("Error: too many errors")));
    EXPECT_TRUE(hasLine(QStringLiteral("Error: could not fetch memory logs, too many errors")));
    EXPECT_EQ(m_notifier.finished, std::vector<bool>{false});
}

TEST_F(LogReaderTest, RecordWithABadCheckValueIsSkipped)
{
    auto options = fullMemory(0, 0);
    // Flip one signal bit of the third record of sector 0 (bytes 32 + 2 * 32 on).
    options.sectors[0][32 + 2 * 32 + 25] = static_cast<char>(options.sectors[0][32 + 2 * 32 + 25] ^ 0x01);
    start(options);
    LogReader reader(m_tool, fast());
    EXPECT_TRUE(reader.read(nullptr, {}));
    QStringList want = expected({0});
    want.removeAt(RecordsPerSector - 1 - 2);
    EXPECT_EQ(decoded(reader.getLogs()), want);
    EXPECT_TRUE(hasLine(QStringLiteral("Error: could not parse log entryCRC check failed for log bytes")));
}

// A read that needed chunks asked again while a record fails its check may hold a stray chunk,
// so it counts only when the next read gives the same bytes. Here the memory changes between
// reads: each transfer of the sector comes with other bytes until it settles (or never does).
TEST_F(LogReaderTest, ADoubtfulReadCountsOnlyWhenTheNextReadGivesTheSameBytes)
{
    // Sector s's image with one record (the third) failing its check.
    const auto withBadRecord = [](int s) {
        QByteArray bytes = image(s);
        bytes[32 + 2 * 32 + 25] = static_cast<char>(bytes[32 + 2 * 32 + 25] ^ 0x01);
        return bytes;
    };
    const auto recordsOf = [](int s) {
        QStringList want = expected({s});
        want.removeAt(RecordsPerSector - 1 - 2);
        return want;
    };
    const struct
    {
        const char *name;
        std::vector<int> transfers; // the image each transfer of sector 0 sends, by reference sector
        bool read;
        int reference; // whose records the read gives
        int differing; // "two reads differ" lines
    } cases[] = {
        // First read doubtful; the second differs (one failed attempt); the third differs again
        // (two); the fourth agrees with the third.
        {"settles at the third transfer", {0, 1, 2, 2}, true, 2, 2},
        // Three disagreeing reads after the first: the attempts are used up.
        {"never settles", {0, 1, 2, 3}, false, -1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_console->clear();
        auto [tool, display] = LoopbackCANif::createPair(); // a bus of the case's own
        m_tool = tool;
        m_display = display;
        auto options = fullMemory(0, 0);
        options.sectors[0] = withBadRecord(c.transfers.front());
        for (std::size_t i = 1; i < c.transfers.size(); ++i)
            options.faults[0].rereads.push_back(withBadRecord(c.transfers[i]));
        options.faults[0].dropFromBurst = {7}; // asked again in every transfer
        start(options);
        RecordingNotifier notifier;
        LogReader reader(m_tool, fast());
        EXPECT_EQ(reader.read(&notifier, {}), c.read);
        EXPECT_EQ(decoded(reader.getLogs()), c.read ? recordsOf(c.reference) : QStringList());
        EXPECT_EQ(m_log->requestCount(2), static_cast<int>(c.transfers.size()));
        EXPECT_EQ(m_console->lines().filter(QStringLiteral("Error: two reads of sector 0 differ")).size(), c.differing);
        EXPECT_EQ(hasLine(QStringLiteral("Error: could not fetch memory logs, too many errors")), !c.read);
        EXPECT_EQ(notifier.finished, std::vector<bool>{c.read});
        m_log->stop();
        m_log.reset();
    }
}

TEST_F(LogReaderTest, SilentDisplayFailsAfterThreeInfoRequests)
{
    auto options = fullMemory(0, 0);
    options.silent = true;
    start(options);
    auto timings = fast();
    timings.infoTimeout = std::chrono::milliseconds(50);
    LogReader reader(m_tool, timings);
    EXPECT_FALSE(reader.read(&m_notifier, {}));
    EXPECT_EQ(m_log->requestCount(1), 3);
    EXPECT_TRUE(hasLine(QStringLiteral("Error: bad response to INFO ")));
    EXPECT_TRUE(hasLine(QStringLiteral("Error: could not fetch logs memory info")));
    EXPECT_EQ(m_notifier.finished, std::vector<bool>{false});
}

namespace {

// A chunk asked for again in one sector whose answer the display sends late, with the next
// sector's answer: the stale chunk has an index that the next sector has too.
struct StaleCase
{
    const char *name;
    bool firstLayout;
    std::uint16_t releaseAfter; // where the stale answer goes out in the next sector's answer
    bool nextSectorLosesThatChunk;
};

constexpr std::uint16_t StaleIndex = 9; // bytes 54-59: inside the first record

const StaleCase staleCases[] = {
    {"FirstLayoutLateButBeforeTheNextStart", true, SimulatedEventLog::SectorFaults::BeforeStart, true},
    {"FirstLayoutInPlaceOfAChunkTheNextSectorLost", true, StaleIndex, true},
    {"FirstLayoutAfterTheNextSectorsOwnChunk", true, StaleIndex, false},
    {"SecondLayoutLateButBeforeTheNextStart", false, SimulatedEventLog::SectorFaults::BeforeStart, true},
    {"SecondLayoutInPlaceOfAChunkTheNextSectorLost", false, StaleIndex, true},
    {"SecondLayoutAfterTheNextSectorsOwnChunk", false, StaleIndex, false},
};

void PrintTo(const StaleCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogReaderStaleChunkTest : public LogReaderTest, public ::testing::WithParamInterface<StaleCase>
{
};

} // namespace

TEST_P(LogReaderStaleChunkTest, ALateAnswerToAnEarlierRequestNeverEntersTheRecords)
{
    const StaleCase &c = GetParam();
    auto options = fullMemory(2, 3, c.firstLayout);
    // Sector 3 (read first) loses the chunk; the answer to its first request for it comes late.
    options.faults[3].dropFromBurst = {StaleIndex};
    options.faults[3].heldAnswers = {{StaleIndex, c.releaseAfter}};
    if (c.nextSectorLosesThatChunk)
        options.faults[2].dropFromBurst = {StaleIndex};
    start(options);

    LogReader reader(m_tool, fast());
    EXPECT_TRUE(reader.read(&m_notifier, {}));
    EXPECT_EQ(decoded(reader.getLogs()), expected({3, 2}, c.firstLayout));
    EXPECT_FALSE(hasLine(QStringLiteral("CRC check failed")));
    EXPECT_EQ(m_notifier.finished, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(Cases, LogReaderStaleChunkTest, ::testing::ValuesIn(staleCases),
                         [](const ::testing::TestParamInfo<StaleCase> &info) { return std::string(info.param.name); });

namespace {

// Sector images of four records each, per layout, from the reference.
const QJsonArray &smallMemory(bool firstLayout)
{
    static const QJsonArray v2 = referenceMemory(QStringLiteral("V2"), 11, 4);
    static const QJsonArray v1 = referenceMemory(QStringLiteral("V1"), 11, 4);
    return firstLayout ? v1 : v2;
}

std::uint64_t chaosSeed()
{
    if (const char *given = std::getenv("GANTREL_TEST_SEED"))
        return std::strtoull(given, nullptr, 0);
    return (static_cast<std::uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
}

// Short waits, so that late answers often miss them; the sector waits stay long enough that
// the display's lateness never makes an attempt fail.
LogReader::Timings chaosTimings()
{
    LogReader::Timings t;
    t.infoTimeout = std::chrono::milliseconds(400);
    t.sectorStartTimeout = std::chrono::milliseconds(400);
    t.sectorEndTimeout = std::chrono::milliseconds(1000);
    t.chunkTimeout = std::chrono::milliseconds(5);
    t.strayQuietTime = std::chrono::milliseconds(5);
    t.strayDrainLimit = std::chrono::milliseconds(200);
    t.maxCompletionPasses = 200;
    return t;
}

} // namespace

// The display answers late and out of order at random: 500 reads, four at a time on buses of
// their own (so the machine is loaded), each must give exactly the records of the memory. The
// seed is printed on a failure; GANTREL_TEST_SEED=<seed> repeats the display's choices.
TEST(LogReaderChaosTest, FiveHundredReadsOfALateAndDisorderlyDisplayEachGiveTheMemory)
{
    constexpr int Lanes = 4;
    constexpr int ReadsPerLane = 125;
    capturingConsole();
    const std::uint64_t seed = chaosSeed();
    smallMemory(true);
    smallMemory(false);

    std::mutex mutex;
    QStringList failures;
    int reads = 0;
    std::vector<gantrel::utility::WorkerThread> lanes;
    for (int lane = 0; lane < Lanes; ++lane)
        lanes.emplace_back("chaosLane", [&, lane] {
            std::mt19937_64 pick(seed + 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(lane + 1));
            for (int r = 0; r < ReadsPerLane; ++r) {
                const bool firstLayout = pick() % 2 == 0;
                const int count = 1 + static_cast<int>(pick() % 3);
                const auto newest = static_cast<std::uint16_t>(pick() % 8);
                const auto oldest = static_cast<std::uint16_t>((newest + 8 - (count - 1)) % 8);
                std::vector<int> order;
                for (int i = 0; i < count; ++i)
                    order.push_back((newest + 8 - i) % 8);

                SimulatedEventLog::Options options;
                options.oldest = oldest;
                options.newest = newest;
                for (int s = 0; s < 8; ++s)
                    options.sectors[s] =
                        QByteArray::fromHex(smallMemory(firstLayout)[s][QStringLiteral("hex")].toString().toLatin1());
                SimulatedEventLog::Chaos chaos;
                chaos.seed = pick();
                options.chaos = chaos;
                auto [tool, display] = LoopbackCANif::createPair();
                SimulatedEventLog log(display, options);
                log.start();
                LogReader reader(tool, chaosTimings());
                const bool ok = reader.read(nullptr, {});
                log.stop();

                const QStringList got = decoded(reader.getLogs());
                const QStringList want = expectedOf(smallMemory(firstLayout), order);
                std::lock_guard lock(mutex);
                ++reads;
                if (!ok || got != want)
                    failures << QStringLiteral("lane %1 read %2 (%3, sectors %4..%5): %6, %7 of %8 records, %9 differ")
                                    .arg(lane)
                                    .arg(r)
                                    .arg(firstLayout ? QStringLiteral("V1") : QStringLiteral("V2"))
                                    .arg(newest)
                                    .arg(oldest)
                                    .arg(ok ? QStringLiteral("success") : QStringLiteral("failed"))
                                    .arg(got.size())
                                    .arg(want.size())
                                    .arg([&] {
                                        int differ = 0;
                                        for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
                                            differ += got[i] != want[i];
                                        return differ;
                                    }());
            }
        });
    for (auto &lane : lanes)
        lane.join();
    EXPECT_EQ(reads, Lanes * ReadsPerLane);
    EXPECT_TRUE(failures.isEmpty()) << "seed " << seed << " (GANTREL_TEST_SEED=" << seed << " repeats it)\n"
                                    << failures.mid(0, 10).join(QLatin1Char('\n')).toStdString();
}
