#include "quorra/eventlog/LogReader.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedEventLog.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "utility/OutputConsole.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>

using gantrel::quorra::eventlog::Log;
using gantrel::quorra::eventlog::LogReader;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::SimulatedEventLog;

namespace {

constexpr int RecordsPerSector = 20;

QJsonArray referenceMemory(const QString &version)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(GANTREL_TEST_SOURCE_DIR "/quorra/eventlog/event_log_reference.py"), QStringLiteral("memory"),
             QStringLiteral("3"), QString::number(RecordsPerSector), version});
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

// "code|telemetry texts" per record, as the reference expects them for the sectors in order.
QStringList expected(std::initializer_list<int> sectors, bool firstLayout = false)
{
    QStringList out;
    for (int s : sectors)
        for (const QJsonValue &r : memory(firstLayout)[s][QStringLiteral("expect")].toArray()) {
            QStringList texts;
            for (const QJsonValue &t : r[QStringLiteral("telemetry")].toArray())
                texts << t[1].toString();
            out << r[QStringLiteral("code")].toString() + QLatin1Char('|') + texts.join(QLatin1Char(','));
        }
    return out;
}

QStringList decoded(const QList<Log> &logs)
{
    QStringList out;
    for (const Log &log : logs) {
        QStringList texts;
        for (const auto &entry : log.getTelemetryFormatted())
            texts << entry.second;
        out << log.getEvent().getCode() + QLatin1Char('|') + texts.join(QLatin1Char(','));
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
    for (std::uint16_t index : {std::uint16_t(0), std::uint16_t(7), std::uint16_t(8), std::uint16_t(9), lastChunk, std::uint16_t(11)})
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
