#include "core/process/brenna/BrennaProcessContext.h"

#include "core/process/ProvidersSlot.h"

namespace gantrel::core::process {

// Never destroyed: objects that outlive static destruction may still read it.
ProvidersSlot<BrennaProcessContext::Providers>& BrennaProcessContext::slot()
{
    static auto* s = new ProvidersSlot<Providers>;
    return *s;
}

void BrennaProcessContext::install(Providers providers)
{
    slot().install(std::move(providers));
}

BrennaProcessContext::Providers BrennaProcessContext::current()
{
    return slot().current();
}

void BrennaProcessContext::resetForTesting()
{
    install(Providers{});
}

} // namespace gantrel::core::process
