#include "support/quorra/SimulatedQuorraBike.h"

#include <algorithm>

namespace gantrel::test::quorra {

SimulatedQuorraBike::SimulatedQuorraBike(LoopbackCANif::Options toolOptions)
    : m_bus(LoopbackBus::create()), m_tool(std::make_shared<LoopbackCANif>(m_bus, toolOptions))
{
}

SimulatedQuorraBike::~SimulatedQuorraBike()
{
    clear();
}

std::shared_ptr<LoopbackCANif> SimulatedQuorraBike::newEnd(LoopbackCANif::Options options)
{
    return std::make_shared<LoopbackCANif>(m_bus, options);
}

void SimulatedQuorraBike::release(Held &held)
{
    if (held.stop)
        held.stop();
    held.module.reset();
    held.end.reset();
}

bool SimulatedQuorraBike::remove(const void *module)
{
    auto it = std::find_if(m_modules.begin(), m_modules.end(),
                           [module](const Held &held) { return held.module.get() == module; });
    if (it == m_modules.end())
        return false;
    release(*it);
    m_modules.erase(it);
    return true;
}

void SimulatedQuorraBike::clear()
{
    while (!m_modules.empty()) {
        release(m_modules.back());
        m_modules.pop_back();
    }
}

} // namespace gantrel::test::quorra
