#pragma once
// The common ground of the module-base suites: a capturing console installed for each test, a
// loopback bus whose tool end records what it writes, a simulated module on the bus end and the
// module under test; eventually() (shared by every suite) polls for what another thread makes true.
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedQuorraModule.h"
#include "support/quorra/TestQuorraModule.h"
#include "support/utility/Eventually.h"

#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace gantrel::test::quorra {

// Makes a test module (shut down before it is destroyed).
inline std::shared_ptr<TestQuorraModule> makeTestModule(gantrel::quorra::DeviceRole role,
                                                        gantrel::quorra::QorCANMessage::CANID heartBeatId)
{
    return gantrel::quorra::QuorraModule::create<TestQuorraModule>(role, heartBeatId);
}

class QuorraModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
    }
    // The module and the simulated module go first: both may still call into the fixture.
    void TearDown() override
    {
        m_module.reset();
        m_sim.reset();
        utility::OutputConsole::resetForTesting();
    }

    // A fresh loopback bus: m_tool for the module under test (recording its writes), m_bus for
    // the simulated module.
    void createBus(LoopbackCANif::Options options = {})
    {
        auto [tool, bus] = LoopbackCANif::createPair(options);
        m_tool = tool;
        m_bus = bus;
        m_tool->setRecording(true);
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    std::shared_ptr<LoopbackCANif> m_tool;
    std::shared_ptr<LoopbackCANif> m_bus;
    std::unique_ptr<SimulatedQuorraModule> m_sim;
    std::shared_ptr<TestQuorraModule> m_module;
};

} // namespace gantrel::test::quorra
