#pragma once
// A module under test bound to a simulated bike that carries its simulated counterpart (test
// keys installed for authenticated requests), plus a collector for what the module publishes.
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/Published.h"
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"

#include "quorra/Challenge.h"
#include "quorra/QuorraKeys.h"
#include "quorra/QuorraModule.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace gantrel::test::quorra {

template <typename Module, typename Sim>
class ModuleOnBike : public ::testing::Test
{
protected:
    using ModuleState = gantrel::quorra::ModuleState;
    using CANID = gantrel::quorra::QorCANMessage::CANID;

    static constexpr gantrel::quorra::QuorraModule::Timings kFast{.batchWaitPerRequestMs = 60,
                                                                  .singleReadTimeoutMs = 150};

    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        gantrel::quorra::Challenge::global().resetForTesting();
        ASSERT_TRUE(TestKeyStore::install());
    }
    void TearDown() override
    {
        if (m_module)
            m_module->removeAllSubscribers(this);
        m_module.reset();
        m_bike.reset();
        gantrel::quorra::Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }

    // A bike with the simulated module and the module under test bound to it, left once it is
    // connected and its state change has run. `before` runs on the module before binding. The
    // tool end records what the module writes.
    template <typename... Args>
    void build(const std::function<void(Module &)> &before, Args &&...simArgs)
    {
        m_bike = std::make_unique<SimulatedQuorraBike>(m_toolOptions);
        m_bike->toolEnd()->setRecording(true); // every frame the module sends
        m_sim = &m_bike->add<Sim>(std::forward<Args>(simArgs)...);
        m_module = gantrel::quorra::QuorraModule::create<Module>();
        m_module->setTimings(kFast);
        if (before)
            before(*m_module);
        m_module->setCANIf(m_bike->toolEnd());
        if (m_kick)
            m_kick();
        ASSERT_TRUE(eventually([&] { return m_module->isConnected(); }));
        ASSERT_TRUE(m_module->waitUntilQuiet());
    }

    // Waits until every frame sent on the bike so far has been handled, the work those frames
    // started (reads, state changes) has run, and what that work sent has arrived: whatever the
    // module does about them is done.
    void settle()
    {
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
        ASSERT_TRUE(m_module->waitUntilQuiet(kEventuallyLimit));
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    }

    template <typename T>
    void collect(gantrel::quorra::Property<T> &key, Published<T> &into)
    {
        m_module->template registerSubscriber<T>(this, key, [&into](const T &v) { into.add(v); });
    }

    // The tool end's options (its dispatcher threads, ...), taken when the bike is built.
    LoopbackCANif::Options m_toolOptions;
    // Run right after binding (a first heart-beat of a module that beats only on demand).
    std::function<void()> m_kick;
    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    std::unique_ptr<SimulatedQuorraBike> m_bike;
    Sim *m_sim = nullptr;
    std::shared_ptr<Module> m_module;
};

} // namespace gantrel::test::quorra
