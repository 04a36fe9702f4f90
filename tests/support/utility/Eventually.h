#pragma once
// Waits for what another thread, a timer or the event loop makes true: eventually(condition)
// polls the condition until it holds or the limit passes. The limit is generous so that a loaded
// machine or a sanitizer build does not turn a slow start into a failure; a passing test never
// waits it out. Called on the application's thread, it keeps that thread's events flowing
// (queued deliveries, timers, deferred deletes) while it waits.
#include <QCoreApplication>
#include <QTest>
#include <QThread>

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

} // namespace gantrel::test
