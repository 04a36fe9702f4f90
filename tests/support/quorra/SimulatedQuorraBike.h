#pragma once
// A simulated Quorra bike: one loopback bus, the tool's end of it, and whichever simulated
// modules a test asks for, each on a bus end of its own. The bike owns its modules and stops
// them (in reverse order of adding) before the bus ends go away, so no module writes to a
// dead end.
//
//   SimulatedQuorraBike bike;
//   auto& motor = bike.add<SimulatedQuorraModule>(SimulatedQuorraModule::Options{...});
//   system->forceSetCANInterface(bike.toolEnd());
//
// add<T>(args...) builds T(std::shared_ptr<connectivity::CANif> end, args...) on a new end and
// starts it when T has start(); a simulated module of any kind plugs in that way.
#include "support/connectivity/LoopbackBus.h"
#include "support/connectivity/LoopbackCANif.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace gantrel::test::quorra {

class SimulatedQuorraBike
{
public:
    explicit SimulatedQuorraBike(LoopbackCANif::Options toolOptions = {});
    ~SimulatedQuorraBike();

    SimulatedQuorraBike(const SimulatedQuorraBike &) = delete;
    SimulatedQuorraBike &operator=(const SimulatedQuorraBike &) = delete;

    // The end the tool binds to (a QorSystem, a module under test, a bootloader client).
    const std::shared_ptr<LoopbackCANif> &toolEnd() const { return m_tool; }
    const std::shared_ptr<LoopbackBus> &bus() const { return m_bus; }

    // A further end on the bike's bus (for a module kept outside the bike, or a second tool).
    std::shared_ptr<LoopbackCANif> newEnd(LoopbackCANif::Options options = {});

    // Builds a simulated module on a new end, starts it when it has start(), and keeps it until
    // the bike goes or remove() is called.
    template <class T, class... Args>
    T &add(Args &&...args)
    {
        auto end = newEnd();
        auto module = std::make_shared<T>(std::static_pointer_cast<connectivity::CANif>(end),
                                          std::forward<Args>(args)...);
        std::function<void()> stop;
        if constexpr (requires(T & t) { t.stop(); })
            stop = [raw = module.get()] { raw->stop(); };
        m_modules.push_back(Held{module, std::move(stop), end});
        if constexpr (requires(T & t) { t.start(); })
            module->start();
        return *module;
    }

    // Stops and drops one module added with add() (a module leaving the bus); false when the
    // bike does not hold it.
    bool remove(const void *module);

    // Stops every module (reverse order of adding) and drops them.
    void clear();

    std::size_t moduleCount() const { return m_modules.size(); }

private:
    struct Held
    {
        std::shared_ptr<void> module;
        std::function<void()> stop;
        std::shared_ptr<LoopbackCANif> end;
    };

    static void release(Held &held);

    std::shared_ptr<LoopbackBus> m_bus;
    std::shared_ptr<LoopbackCANif> m_tool;
    std::vector<Held> m_modules;
};

} // namespace gantrel::test::quorra
