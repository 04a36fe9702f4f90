#pragma once
// A simulated Kovanta bike: one loopback bus of the Kovanta configuration (so CANif's 0x712 ->
// 0x232 relabelling applies), the tool's end of it, and whichever simulated components a test
// asks for, each on a bus end of its own. The bike owns its components and stops them (in
// reverse order of adding) before the bus ends go away.
//
//   SimulatedKovantaBike bike;
//   auto &driveUnit = bike.add<SimulatedKovantaComponent>(SimulatedKovantaComponent::Options{...});
//   system->forceSetCANInterface(bike.toolEnd());
//
// add<T>(args...) builds T(std::shared_ptr<connectivity::CANif> end, args...) on a new end and
// starts it when T has start(); a simulated component of any kind plugs in that way.
#include "support/connectivity/LoopbackBus.h"
#include "support/connectivity/LoopbackCANif.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace gantrel::test::kovanta {

class SimulatedKovantaBike
{
public:
    // Ends of the Kovanta configuration; the tool's end is a Kovanta dongle.
    static LoopbackCANif::Options kovantaEnd(connectivity::CANInterfaceType type = connectivity::CANInterfaceType::TCP_CAN);

    explicit SimulatedKovantaBike(LoopbackCANif::Options toolOptions = kovantaEnd(connectivity::CANInterfaceType::KOVANTA_DONGLE));
    ~SimulatedKovantaBike();

    SimulatedKovantaBike(const SimulatedKovantaBike &) = delete;
    SimulatedKovantaBike &operator=(const SimulatedKovantaBike &) = delete;

    const std::shared_ptr<LoopbackCANif> &toolEnd() const { return m_tool; }
    const std::shared_ptr<LoopbackBus> &bus() const { return m_bus; }

    // A further end on the bike's bus (a component kept outside the bike, or a second tool).
    std::shared_ptr<LoopbackCANif> newEnd(LoopbackCANif::Options options = kovantaEnd());

    template <class T, class... Args>
    T &add(Args &&...args)
    {
        auto end = newEnd();
        auto component = std::make_shared<T>(std::static_pointer_cast<connectivity::CANif>(end),
                                             std::forward<Args>(args)...);
        std::function<void()> stop;
        if constexpr (requires(T &t) { t.stop(); })
            stop = [raw = component.get()] { raw->stop(); };
        m_components.push_back(Held{component, std::move(stop), end});
        if constexpr (requires(T &t) { t.start(); })
            component->start();
        return *component;
    }

    // Stops and drops one component (it leaves the bus); false when the bike does not hold it.
    bool remove(const void *component);
    void clear();
    std::size_t componentCount() const { return m_components.size(); }

private:
    struct Held
    {
        std::shared_ptr<void> component;
        std::function<void()> stop;
        std::shared_ptr<LoopbackCANif> end;
    };

    static void release(Held &held);

    std::shared_ptr<LoopbackBus> m_bus;
    std::shared_ptr<LoopbackCANif> m_tool;
    std::vector<Held> m_components;
};

} // namespace gantrel::test::kovanta
