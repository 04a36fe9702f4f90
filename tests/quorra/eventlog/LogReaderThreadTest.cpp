#include "quorra/eventlog/LogReader.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedEventLog.h"
#include "utility/OutputConsole.h"
#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using gantrel::quorra::eventlog::Log;
using gantrel::quorra::eventlog::LogReader;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::SimulatedEventLog;

namespace {

// A sector of `records` records (V1, no check value): header, then motor events 0x600101.
QByteArray sector(int records)
{
    QByteArray image(32, '\x11');
    for (int i = 0; i < records; ++i) {
        QByteArray r(32, '\0');
        r[0] = 0x01; r[1] = 0x01; r[2] = 0x60;
        r[4] = static_cast<char>(i);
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
    gantrel::utility::WorkerThread worker("logReader", [&] {
        result = reader.read(nullptr, [&](const QList<Log> &) { ++sectorsSeen; });
    });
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
