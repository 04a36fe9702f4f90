#pragma once
// A concrete Quorra module for tests: owns its state and heart-beat keys, counts the calls of
// every hook, records the frames handed to handleQorCANMessage, and lets a test make a hook fail
// or watch it. Made with QuorraModule::create<TestQuorraModule>(role, heartBeatId).
#include "quorra/QuorraModule.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace gantrel::test::quorra {

// Keys first, so that they outlive the module built on them.
struct TestModuleKeys
{
    explicit TestModuleKeys(gantrel::quorra::QorCANMessage::CANID heartBeatId) : heartBeat(heartBeatId) {}
    gantrel::quorra::Property<gantrel::quorra::ModuleState> state;
    gantrel::quorra::Property<gantrel::quorra::HeartBeat> heartBeat;
};

class TestQuorraModule : private TestModuleKeys, public gantrel::quorra::QuorraModule
{
public:
    using ModuleState = gantrel::quorra::ModuleState;

    TestQuorraModule(Key key, gantrel::quorra::DeviceRole role, gantrel::quorra::QorCANMessage::CANID heartBeatId)
        : TestModuleKeys(heartBeatId), QuorraModule(key, role, TestModuleKeys::state, TestModuleKeys::heartBeat)
    {
    }
    ~TestQuorraModule() override
    {
        if (onDestroy)
            onDestroy();
    }

    gantrel::quorra::Property<ModuleState> &stateKey() { return TestModuleKeys::state; }
    gantrel::quorra::Property<gantrel::quorra::HeartBeat> &heartBeatKey() { return TestModuleKeys::heartBeat; }

    std::vector<std::pair<ModuleState, ModuleState>> transitions() const
    {
        std::lock_guard lock(m_mutex);
        return m_transitions;
    }
    std::vector<std::int32_t> otherFrames() const
    {
        std::lock_guard lock(m_mutex);
        return m_otherFrames;
    }

    std::atomic<int> essentialReads{0};
    std::atomic<int> handledParameters{0};
    std::function<void(ModuleState, ModuleState)> onStateChange; // set before use; may throw
    std::function<void()> onEssentialRead;                       // set before use
    std::function<void()> onDestroy;                             // run by the destructor

protected:
    void handleParameters(gantrel::quorra::parameters::Parameters &) override { ++handledParameters; }
    void handleQorCANMessage(const gantrel::quorra::QorCANMessage &message) override
    {
        std::lock_guard lock(m_mutex);
        m_otherFrames.push_back(message.id());
    }
    void handleStateChange(ModuleState oldState, ModuleState newState) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_transitions.emplace_back(oldState, newState);
        }
        if (onStateChange)
            onStateChange(oldState, newState);
    }
    void readEssentialParameters() override
    {
        if (onEssentialRead)
            onEssentialRead();
        ++essentialReads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<ModuleState, ModuleState>> m_transitions;
    std::vector<std::int32_t> m_otherFrames;
};

} // namespace gantrel::test::quorra
