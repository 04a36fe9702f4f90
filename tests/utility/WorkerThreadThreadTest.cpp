/*
 * Checks a named thread that is asked to stop and joined when its object goes away, together with
 * the ThisThread calls its body uses to sleep and to notice the stop. Bodies report through
 * captured locals. Where those are plain variables, the test reads them only after the worker's
 * scope has closed or join() has returned, since the join is what makes the read free of a race.
 */
#include "utility/WorkerThread.h"

#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;
using gantrel::utility::InterruptedError;
using gantrel::utility::ThisThread;
using gantrel::utility::WorkerThread;

namespace {

using Clock = std::chrono::steady_clock;

// Asks the system for the calling thread's name, so it has to run inside the worker's body. Linux
// names take at most 16 bytes with the terminator, well within the buffer.
std::string currentSystemName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(WorkerThread, CarriesItsNameCutToFifteenBytes)
{
    std::string shortName, longName;
    {
        WorkerThread a("Device Scanner", [&] { shortName = currentSystemName(); });
        WorkerThread b("SerialDevice-Updater-/dev/ttyUSB0", [&] { longName = currentSystemName(); });
        // The object keeps the full name; only the one given to the system is cut.
        EXPECT_EQ(b.name(), "SerialDevice-Updater-/dev/ttyUSB0");
    }
    EXPECT_EQ(shortName, "Device Scanner");
    EXPECT_EQ(longName, "SerialDevice-Up");
    // never cut inside a character: 14 bytes of two-byte characters, then one more
    EXPECT_EQ(WorkerThread::systemName("\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"),
              "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84");
}

TEST(WorkerThread, DestructionStopsASleepingBodyAndJoins)
{
    std::atomic<bool> ended{false};
    std::atomic<bool> sleptFully{true};
    std::atomic<bool> running{false};
    const auto start = Clock::now();
    {
        WorkerThread worker("test-sleeper", [&] {
            running = true;
            while (!ThisThread::isInterrupted())
                sleptFully = ThisThread::sleepFor(10s);
            ended = true;
        });
        // If the stop came before the body's first check, the loop would be skipped and sleptFully
        // would stay true. Waiting for the flag and then 20 ms lets the body get into its sleep.
        while (!running)
            std::this_thread::yield();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(sleptFully);
    // Far below the 10 s sleep, so a destructor that waited the sleep out would fail here.
    EXPECT_LT(Clock::now() - start, 3s);
}

TEST(WorkerThread, SleepOutsideWorkersIsNeverInterrupted)
{
    EXPECT_FALSE(ThisThread::isInterrupted());
    // A thread not started by WorkerThread has an empty token, so nothing can cut its sleep short
    // and sleepFor returns true.
    EXPECT_FALSE(ThisThread::stopToken().stop_possible());
    const auto start = Clock::now();
    EXPECT_TRUE(ThisThread::sleepFor(15ms));
    EXPECT_GE(Clock::now() - start, 15ms);
    EXPECT_NO_THROW(ThisThread::throwIfInterrupted());
}

TEST(WorkerThread, AStoppedThreadSleepsNoMore)
{
    bool first = true, second = true;
    bool threw = false;
    {
        WorkerThread worker("test-stopped", [&](std::stop_token token) {
            // Both sleeps must begin after the stop request, to show that the request stays in
            // force and is not used up by the first interrupted sleep.
            while (!token.stop_requested())
                std::this_thread::yield();
            first = ThisThread::sleepFor(10s);
            second = ThisThread::sleepFor(10s);
            try {
                ThisThread::throwIfInterrupted();
            } catch (const InterruptedError&) {
                threw = true;
            }
        });
        // The first request returns true because it changed the state; a repeat returns false.
        EXPECT_TRUE(worker.requestStop());
        EXPECT_FALSE(worker.requestStop());
        EXPECT_TRUE(worker.stopRequested());
    }
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(threw);
}

TEST(WorkerThread, BodyTokenIsTheThreadsToken)
{
    // Two empty tokens also compare equal, so the body checks stop_possible() as well.
    bool same = false;
    WorkerThread worker(
        "test-token", [&](std::stop_token token) { same = token == ThisThread::stopToken() && token.stop_possible(); });
    worker.join();
    EXPECT_TRUE(same);
    EXPECT_FALSE(worker.joinable());
}

TEST(WorkerThread, ExceptionsStopAtTheThreadsEdge)
{
    // Capturing starts before the threads do and ends after the block has joined both, so their
    // output is complete. A runtime_error is reported with the thread's name and its text; an
    // InterruptedError ends the body without a report.
    testing::internal::CaptureStderr();
    {
        WorkerThread failing("test-failing", [] { throw std::runtime_error("device gone"); });
        WorkerThread interrupted("test-interrupted", [] { throw InterruptedError(); });
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("test-failing"), std::string::npos) << err;
    EXPECT_NE(err.find("device gone"), std::string::npos) << err;
    EXPECT_EQ(err.find("test-interrupted"), std::string::npos) << err;
}

TEST(WorkerThread, MoveKeepsTheThreadAndMoveAssignmentJoinsTheOldOne)
{
    std::atomic<bool> firstEnded{false};
    WorkerThread a("test-first", [&] {
        while (ThisThread::sleepFor(10s)) {
        }
        firstEnded = true;
    });
    WorkerThread b(std::move(a));
    EXPECT_FALSE(a.joinable());
    EXPECT_TRUE(b.joinable());
    EXPECT_EQ(b.name(), "test-first");
    // The assignment has to stop and join the thread b held before taking the new one, so
    // firstEnded is already true on the next line. Without the stop request the loop would go on
    // sleeping.
    b = WorkerThread("test-second", [] {});
    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(b.name(), "test-second");
    WorkerThread idle;
    EXPECT_FALSE(idle.joinable());
}

} // namespace
