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
// starts it when T has start(); a simulated component of any kind plugs in that way. addOn<T>
// does the same on an end of the given options.
//
// A component that can be flashed end to end (addFlashable): its CAN bootloader on an end that
// delivers in bus order, and the component following it.
#include "support/connectivity/LoopbackBus.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/kovanta/SimulatedKovantaBootloader.h"
#include "support/kovanta/SimulatedKovantaComponent.h"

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

    explicit SimulatedKovantaBike(
        LoopbackCANif::Options toolOptions = kovantaEnd(connectivity::CANInterfaceType::KOVANTA_DONGLE));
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
        return addOn<T>(kovantaEnd(), std::forward<Args>(args)...);
    }

    template <class T, class... Args>
    T &addOn(LoopbackCANif::Options endOptions, Args &&...args)
    {
        auto end = newEnd(endOptions);
        auto component = std::make_shared<T>(std::static_pointer_cast<connectivity::CANif>(end),
                                             std::forward<Args>(args)...);
        std::function<void()> stop;
        if constexpr (requires(T & t) { t.stop(); })
            stop = [raw = component.get()] { raw->stop(); };
        m_components.push_back(Held{component, std::move(stop), end});
        if constexpr (requires(T & t) { t.start(); })
            component->start();
        return *component;
    }

    struct Flashable
    {
        SimulatedKovantaComponent &component;
        SimulatedKovantaBootloader &bootloader;
    };
    // The bootloader goes first, so that the component (which stops following it when it goes)
    // is released before it.
    Flashable addFlashable(SimulatedKovantaComponent::Options options, SimulatedKovantaComponent::Flashing flashing = {});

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
