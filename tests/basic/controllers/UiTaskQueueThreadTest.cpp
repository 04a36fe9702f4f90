// The page task queue: tasks posted from other threads run on the owner's thread in posting
// order, a drain runs the batch queued when it starts (so it ends while other threads keep
// posting, and the owner's other events run between batches), and queued tasks go with the owner.
#include "basic/controllers/UiTaskQueue.h"

#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

using basic::controllers::UiTaskQueue;

class UiTaskQueueThreadTest : public ::testing::Test
{
protected:
    void TearDown() override { QCoreApplication::processEvents(); }

    // Runs on a thread of its own, as a module's decoder does.
    static void postFromAnotherThread(UiTaskQueue& queue, std::function<void()> task)
    {
        std::thread([&queue, task = std::move(task)]() mutable { queue.post(std::move(task)); }).join();
    }
    void record(const std::string& step)
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(step);
    }
    std::vector<std::string> steps()
    {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }

    QObject m_owner;
    std::mutex m_mutex;
    std::vector<std::string> m_steps;
};

TEST_F(UiTaskQueueThreadTest, TasksFromOtherThreadsRunOnTheOwnersThreadInPostingOrder)
{
    UiTaskQueue queue(&m_owner);
    const auto uiThread = std::this_thread::get_id();
    bool allOnUiThread = true;
    for (int i = 0; i < 5; ++i)
        postFromAnotherThread(queue, [this, i, uiThread, &allOnUiThread] {
            allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
            record(std::to_string(i));
        });
    EXPECT_TRUE(steps().empty()); // nothing runs before the owner's thread gets to its events
    ASSERT_TRUE(eventually([&] { return steps().size() == 5; }));
    EXPECT_EQ(steps(), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_TRUE(allOnUiThread);
}

TEST_F(UiTaskQueueThreadTest, ATaskPostedDuringADrainWaitsForTheOwnersOtherEvents)
{
    UiTaskQueue queue(&m_owner);
    postFromAnotherThread(queue, [&] {
        record("first");
        // An event of the owner's thread, queued while the batch runs...
        QMetaObject::invokeMethod(
            &m_owner, [this] { record("other event"); }, Qt::QueuedConnection);
        // ...and a task from another thread, also while it runs: it belongs to the next batch.
        postFromAnotherThread(queue, [this] { record("second"); });
    });
    ASSERT_TRUE(eventually([&] { return steps().size() == 3; }));
    EXPECT_EQ(steps(), (std::vector<std::string>{"first", "other event", "second"}));
}

TEST_F(UiTaskQueueThreadTest, QueuedTasksGoWithTheOwner)
{
    auto owner = std::make_unique<QObject>();
    auto queue = std::make_unique<UiTaskQueue>(owner.get());
    const auto ran = std::make_shared<bool>(false);
    postFromAnotherThread(*queue, [ran] { *ran = true; });
    queue.reset();
    owner.reset(); // drops the queued drain
    QCoreApplication::processEvents();
    EXPECT_FALSE(*ran);
}

} // namespace
} // namespace gantrel::test
