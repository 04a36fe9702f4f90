#include "quorra/eventlog/LogReader.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedEventLog.h"
#include "utility/OutputConsole.h"
#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using gantrel::quorra::eventlog::Log;
using gantrel::quorra::eventlog::LogReader;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::SimulatedEventLog;

namespace {

// A sector of `records` records (V1, no check value): header, then motor events 0x600101 whose
// time stamp is i + 256 * tag seconds, whose module firmware is 0x01010101 * tag and whose
// hardware version is tag + i.
QByteArray sector(int records, int tag = 0)
{
    QByteArray image(32, '\x11');
    for (int i = 0; i < records; ++i) {
        QByteArray r(32, static_cast<char>(tag));
        r[0] = 0x01;
        r[1] = 0x01;
        r[2] = 0x60;
        r[3] = 0;
        r[4] = static_cast<char>(i);
        r[5] = static_cast<char>(tag);
        r[6] = r[7] = r[8] = r[9] = 0;
        r[10] = r[11] = r[12] = r[13] = 0;
        r[18] = static_cast<char>(tag + i);
        r[19] = 0;
        image += r;
    }
    return image;
}

} // namespace

// A sector that never completes keeps the reader asking; cancel() from another thread, while
// the page reads getLogs(), ends the run at once as failed.
TEST(LogReaderThreadTest, CancelFromAnotherThreadEndsARunPromptly)
{
    gantrel::utility::OutputConsole::init(std::make_shared<gantrel::test::quorra::CapturingConsole>());
    auto [tool, display] = LoopbackCANif::createPair();
    SimulatedEventLog::Options options;
    options.oldest = 0;
    options.newest = 1;
    options.sectors[1] = sector(20);
    options.sectors[0] = sector(20);
    options.faults[0].neverSend = {3};
    SimulatedEventLog log(display, options);
    log.start();

    LogReader::Timings timings;
    timings.chunkTimeout = std::chrono::milliseconds(200);
    LogReader reader(tool, timings);
    std::atomic<int> sectorsSeen{0};
    std::atomic<bool> result{true};
    const auto started = std::chrono::steady_clock::now();
    gantrel::utility::WorkerThread worker(
        "logReader", [&] { result = reader.read(nullptr, [&](const QList<Log> &) { ++sectorsSeen; }); });
    while (sectorsSeen.load() == 0 || log.chunksAskedFor().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (int i = 0; i < 20; ++i)
        EXPECT_GE(reader.getLogs().size(), 20);
    reader.cancel();
    worker.join();
    EXPECT_FALSE(result.load());
    EXPECT_EQ(reader.getLogs().size(), 20);
    EXPECT_FALSE(reader.isInProgress());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    log.stop();
}

// A stop request of the reading worker ends the run the same way.
TEST(LogReaderThreadTest, StopRequestOfTheReadingThreadEndsTheRun)
{
    gantrel::utility::OutputConsole::init(std::make_shared<gantrel::test::quorra::CapturingConsole>());
    auto [tool, display] = LoopbackCANif::createPair();
    SimulatedEventLog::Options options;
    options.oldest = 0;
    options.newest = 0;
    options.sectors[0] = sector(20);
    options.faults[0].neverSend = {4};
    SimulatedEventLog log(display, options);
    log.start();

    LogReader reader(tool);
    std::atomic<bool> result{true};
    gantrel::utility::WorkerThread worker("logReader", [&] { result = reader.read(nullptr, {}); });
    while (log.chunksAskedFor().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    worker.requestStop();
    worker.join();
    EXPECT_FALSE(result.load());
    EXPECT_TRUE(reader.isFinished());
    log.stop();
}

// A late and disorderly display: the dispatcher threads fill the chunk store and open and close
// its window while the reading thread asks, drains and copies, and another thread reads
// getLogs() all the while. Every read gives the memory.
TEST(LogReaderThreadTest, DisorderlyDisplayWhileAnotherThreadWatchesTheRecords)
{
    gantrel::utility::OutputConsole::init(std::make_shared<gantrel::test::quorra::CapturingConsole>());
    constexpr int Records = 6;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        auto [tool, display] = LoopbackCANif::createPair();
        SimulatedEventLog::Options options;
        options.oldest = 6;
        options.newest = 1;
        for (int s = 0; s < 8; ++s)
            options.sectors[s] = sector(Records, s + 1);
        SimulatedEventLog::Chaos chaos;
        chaos.seed = seed;
        // Harsher than usual, so that stray answers meet lost chunks within a few reads.
        chaos.lateAnswer = 0.5;
        chaos.dropChunk = 0.15;
        chaos.chunkAfterEnd = 0.1;
        chaos.holdAnswer = 0.5;
        options.chaos = chaos;
        SimulatedEventLog log(display, options);
        log.start();

        LogReader::Timings timings;
        timings.chunkTimeout = std::chrono::milliseconds(3);
        timings.strayQuietTime = std::chrono::milliseconds(5);
        timings.sectorStartTimeout = std::chrono::milliseconds(1000);
        timings.sectorEndTimeout = std::chrono::milliseconds(1000);
        timings.maxCompletionPasses = 200;
        LogReader reader(tool, timings);
        std::atomic<bool> done{false};
        std::atomic<qsizetype> mostSeen{0};
        gantrel::utility::WorkerThread watcher("logWatcher", [&] {
            while (!done.load()) {
                mostSeen = std::max(mostSeen.load(), reader.getLogs().size());
                std::this_thread::yield();
            }
        });
        const bool ok = reader.read(nullptr, {});
        done = true;
        watcher.join();
        log.stop();

        EXPECT_TRUE(ok);
        std::vector<std::array<std::int64_t, 3>> got;
        for (const Log &l : reader.getLogs())
            got.push_back({l.getDate(), l.getDeviceFwVersion(), l.getDeviceHwVersion()});
        std::vector<std::array<std::int64_t, 3>> want;
        for (int s : {1, 0, 7, 6})
            for (int i = Records - 1; i >= 0; --i)
                want.push_back({(i + 256 * (s + 1)) * 1000LL, 0x01010101LL * (s + 1), s + 1 + i});
        EXPECT_EQ(got, want);
        EXPECT_LE(mostSeen.load(), static_cast<qsizetype>(want.size()));
    }
}
