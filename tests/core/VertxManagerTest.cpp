// One asynchronous pool for the process, whichever thread asks first.
#include "core/VertxManager.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using gantrel::core::VertxManager;

TEST(VertxManagerTest, TwoThreadsGetTheSameInstance)
{
    VertxManager* a = nullptr;
    VertxManager* b = nullptr;
    // Either thread may be the first to ask. Each writes its own variable, and both are joined
    // before the values are read.
    std::thread first([&] { a = VertxManager::getVertx(); });
    std::thread second([&] { b = VertxManager::getVertx(); });
    first.join();
    second.join();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, VertxManager::getVertx());
    EXPECT_EQ(a->maxThreadCount(), VertxManager::kWorkerThreads);
}

TEST(VertxManagerTest, TheEventLoopThreadRunsPostedWork)
{
    auto* vertx = VertxManager::getVertx();
    std::promise<bool> ran;
    auto result = ran.get_future();
    ASSERT_TRUE(vertx->runOnContext([&ran, vertx] { ran.set_value(vertx->onContext()); }));
    // The work runs on another thread, so the wait is bounded: a lost task fails the test after
    // five seconds instead of hanging it.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(result.get());
    EXPECT_FALSE(vertx->onContext());
}
