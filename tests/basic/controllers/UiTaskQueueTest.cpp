// The hand-over of tasks from module threads to a page's UI thread: posting order, a UI thread
// that gets back to its event loop while tasks keep coming, and tasks dropped with their page.
#include "basic/controllers/UiTaskQueue.h"

#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

using basic::controllers::UiTaskQueue;

// A page holding its queue, as the pages do.
struct Page : QObject
{
    UiTaskQueue queue{this};
};

// Each task runs until the poster has queued the next one, so the queue is never empty while a
// task runs: a UI thread that ran whatever was queued until the queue is empty would not get
// back to its event loop before the poster ends.
TEST(UiTaskQueueTest, TasksThatKeepComingLeaveTheEventLoopItsTurnAndKeepTheirOrder)
{
    constexpr int kTasks = 200;
    Page page;
    std::mutex mutex;
    std::condition_variable changed;
    int posted = 0;
    std::vector<int> ran; // the UI thread's, read under the mutex by the poster
    std::thread poster([&] {
        for (int i = 0; i < kTasks; ++i) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return static_cast<int>(ran.size()) >= i; });
            }
            page.queue.post([&, i] {
                std::unique_lock lock(mutex);
                ran.push_back(i);
                changed.notify_all();
                changed.wait(lock, [&] { return posted > i + 1 || i + 1 == kTasks; });
            });
            std::lock_guard lock(mutex);
            posted = i + 1;
            changed.notify_all();
        }
    });
    {
        std::unique_lock lock(mutex); // waits without turning the event loop
        changed.wait(lock, [&] { return posted >= 1; });
    }
    QCoreApplication::processEvents(); // one turn of the event loop
    {
        std::lock_guard lock(mutex);
        EXPECT_GE(ran.size(), 1u);
        EXPECT_LT(ran.size(), static_cast<std::size_t>(kTasks)) << "one turn ran every task the poster queued";
    }
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return ran.size() == static_cast<std::size_t>(kTasks);
    }));
    poster.join();
    for (int i = 0; i < kTasks; ++i)
        ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(UiTaskQueueTest, TasksStillQueuedWhenThePageGoesAreDropped)
{
    auto page = std::make_unique<Page>();
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::thread([&page, ran] {
        for (int i = 0; i < 3; ++i)
            page->queue.post([ran] { ++*ran; });
    }).join();
    page.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran->load(), 0);

    // A task posted on the page's own thread runs at once.
    Page here;
    here.queue.post([ran] { ++*ran; });
    EXPECT_EQ(ran->load(), 1);
}

} // namespace
} // namespace gantrel::test
