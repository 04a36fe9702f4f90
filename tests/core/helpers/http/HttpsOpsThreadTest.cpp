/*
 * Checks HttpsOps under threads: a stop request has to end a waiting call, and calls made side by
 * side must not disturb each other. The fixture starts a server for each test and makes its root
 * trusted; worker threads then call HttpsOps, and the test thread collects the outcome through a
 * promise or an atomic counter.
 */
#include "core/helpers/http/HttpsOps.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "utility/InterruptedError.h"
#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using gantrel::core::helpers::http::HttpsOps;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;
using gantrel::utility::WorkerThread;
using namespace std::chrono_literals;

namespace {

class HttpsOpsThreadTest : public ::testing::Test
{
protected:
    // The trust sources are set before a test starts its workers, so no call runs while they
    // change.
    void SetUp() override
    {
        ASSERT_TRUE(m_pki.ok()) << m_pki.diagnostics().toStdString();
        m_server = NetPeer::https(m_pki.server().cert, m_pki.server().key);
        ASSERT_TRUE(m_server->ok()) << m_server->output().toStdString();
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, m_pki.rootCa()});
    }
    void TearDown() override { HttpsOps::setTrustSourcesForTesting(std::nullopt); }

    TestPki m_pki;
    // Declared after m_pki and so destroyed before it.
    std::unique_ptr<NetPeer> m_server;
};

TEST_F(HttpsOpsThreadTest, AStopRequestEndsAStalledCallPromptly)
{
    // The stall of 30 seconds and the time limit of 60 both lie far beyond the 5 allowed below, so
    // only the stop request can end the call in time.
    ASSERT_TRUE(m_server->setRoutes({{"/stall", QJsonObject{{"stall", 30}, {"body", "late"}}}}));
    std::promise<std::string> outcome;
    auto result = outcome.get_future();
    WorkerThread worker("stalled-get", [&] {
        try {
            HttpsOps::get(m_server->url("/stall"), 60s);
            outcome.set_value("answered");
        } catch (const gantrel::utility::InterruptedError&) {
            outcome.set_value("interrupted");
        } catch (const std::exception& e) {
            outcome.set_value(e.what());
        }
    });
    // Gives the worker time to get into the call, so that the request meets a waiting transfer.
    std::this_thread::sleep_for(300ms);
    const auto asked = std::chrono::steady_clock::now();
    worker.requestStop();
    // get() would block without limit if the worker never answered, so the wait comes first.
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), "interrupted");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
}

TEST_F(HttpsOpsThreadTest, CallsOnSeveralThreadsShareNothing)
{
    ASSERT_TRUE(m_server->setRoutes({{"/text", QJsonObject{{"body", "shared nothing"}}}}));
    std::atomic<int> good{0};
    {
        std::vector<WorkerThread> workers;
        for (int i = 0; i < 6; ++i) {
            // i is captured by value because the loop changes it while the workers run.
            workers.emplace_back("https-" + std::to_string(i), [&, i] {
                for (int round = 0; round < 3; ++round) {
                    if (i % 2 == 0) {
                        if (HttpsOps::downloadWithProgress(m_server->url("/bytes/65536"), nullptr, 20s).size() == 65536)
                            ++good;
                    } else if (HttpsOps::get(m_server->url("/text"), 20s) == "shared nothing") {
                        ++good;
                    }
                }
            });
        }
        for (WorkerThread& worker : workers)
            worker.join(); // a WorkerThread going out of scope is asked to stop
    }
    // Six workers with three rounds each make 18; a wrong size or body leaves the count short.
    EXPECT_EQ(good.load(), 18);
}

} // namespace
