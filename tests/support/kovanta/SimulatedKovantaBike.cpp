#include "support/kovanta/SimulatedKovantaBike.h"

#include <algorithm>

namespace gantrel::test::kovanta {

LoopbackCANif::Options SimulatedKovantaBike::kovantaEnd(connectivity::CANInterfaceType type)
{
    LoopbackCANif::Options options;
    options.config = connectivity::CanConfig::FD;
    options.type = type;
    return options;
}

SimulatedKovantaBike::SimulatedKovantaBike(LoopbackCANif::Options toolOptions)
    : m_bus(LoopbackBus::create()), m_tool(std::make_shared<LoopbackCANif>(m_bus, toolOptions))
{
}

SimulatedKovantaBike::~SimulatedKovantaBike()
{
    clear();
}

std::shared_ptr<LoopbackCANif> SimulatedKovantaBike::newEnd(LoopbackCANif::Options options)
{
    return std::make_shared<LoopbackCANif>(m_bus, options);
}

SimulatedKovantaBike::Flashable SimulatedKovantaBike::addFlashable(SimulatedKovantaComponent::Options options,
                                                                   SimulatedKovantaComponent::Flashing flashing)
{
    LoopbackCANif::Options ordered = kovantaEnd();
    ordered.dispatcherThreads = 1; // data frames and the block finish arrive in bus order
    auto &bootloader = addOn<SimulatedKovantaBootloader>(ordered, options.role);
    auto &component = add<SimulatedKovantaComponent>(options);
    component.followBootloader(bootloader, flashing);
    return {component, bootloader};
}

void SimulatedKovantaBike::release(Held &held)
{
    if (held.stop)
        held.stop();
    held.component.reset();
    held.end.reset();
}

bool SimulatedKovantaBike::remove(const void *component)
{
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [component](const Held &held) { return held.component.get() == component; });
    if (it == m_components.end())
        return false;
    release(*it);
    m_components.erase(it);
    return true;
}

void SimulatedKovantaBike::clear()
{
    while (!m_components.empty()) {
        release(m_components.back());
        m_components.pop_back();
    }
}

} // namespace gantrel::test::kovanta
