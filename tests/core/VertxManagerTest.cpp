// One asynchronous pool for the process, whichever thread asks first.
#include "core/VertxManager.h"

#include <gtest/gtest.h>

#include <thread>

using gantrel::core::VertxManager;

TEST(VertxManagerTest, TwoThreadsGetTheSameInstance)
{
    QThreadPool* a = nullptr;
    QThreadPool* b = nullptr;
    std::thread first([&] { a = VertxManager::getVertx(); });
    std::thread second([&] { b = VertxManager::getVertx(); });
    first.join();
    second.join();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, VertxManager::getVertx());
    EXPECT_EQ(a->maxThreadCount(), VertxManager::kWorkerThreads);
}
