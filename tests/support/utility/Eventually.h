#pragma once
// Waits for what another thread, a timer or the event loop makes true: eventually(condition)
// polls the condition until it holds or the limit passes. The limit is generous so that a loaded
// machine or a sanitizer build does not turn a slow start into a failure; a passing test never
// waits it out. Called on the application's thread, it keeps that thread's events flowing
// (queued deliveries, timers, deferred deletes) while it waits. Its answer is a GoogleTest
// failure once given to EXPECT_TRUE/ASSERT_TRUE; eventuallyEquals() also says what was last seen.
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace gantrel::test {

inline constexpr std::chrono::milliseconds kEventuallyLimit{20000};

inline bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds limit = kEventuallyLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const QCoreApplication *app = QCoreApplication::instance();
    const bool onAppThread = app != nullptr && QThread::currentThread() == app->thread();
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        if (onAppThread)
            QTest::qWait(2);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Polls value() until it equals expected, as eventually() does; a failure shows the last value.
// EXPECT_TRUE(eventuallyEquals([&] { return label->text(); }, "62"));
template <class Value, class Expected>
::testing::AssertionResult eventuallyEquals(const Value &value, const Expected &expected,
                                            std::chrono::milliseconds limit = kEventuallyLimit)
{
    if (eventually([&] { return value() == expected; }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "after " << limit.count() << " ms still "
                                         << ::testing::PrintToString(value()) << ", expected "
                                         << ::testing::PrintToString(expected);
}

} // namespace gantrel::test
