#pragma once
// Two shut-downs of one device module that overlap: the first is held in its join of a
// background task that ends slowly once asked to stop, and a second comes from another thread
// meanwhile. The answer is whether the task had ended when the second returned, as every caller
// of a shut-down (create()'s deleter first) takes for granted.
#include "support/utility/Eventually.h"
#include "utility/ThisThread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace gantrel::test {

template <class Module>
bool taskEndedWhenTheSecondShutDownReturned(Module &module)
{
    std::atomic<bool> taskEnded{false};
    std::atomic<bool> secondReturned{false};
    std::promise<void> askedToStop;
    const bool started = module.runTask([&] {
        while (!utility::ThisThread::isInterrupted())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        askedToStop.set_value();
        // A second shut-down that does not wait returns within this time.
        (void)eventually([&] { return secondReturned.load(); }, std::chrono::seconds(1));
        taskEnded.store(true);
    });
    if (!started)
        return false;
    std::thread first([&] { module.shutDown(); });
    askedToStop.get_future().wait();
    bool endedThen = false;
    std::thread second([&] {
        module.shutDown();
        endedThen = taskEnded.load();
        secondReturned.store(true);
    });
    second.join();
    first.join();
    return endedThen;
}

} // namespace gantrel::test
