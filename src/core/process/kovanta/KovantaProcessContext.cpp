#include "core/process/kovanta/KovantaProcessContext.h"

#include "core/process/ProvidersSlot.h"

namespace gantrel::core::process {

// Never destroyed: objects that outlive static destruction may still read it.
ProvidersSlot<KovantaProcessContext::Providers>& KovantaProcessContext::slot()
{
    static auto* s = new ProvidersSlot<Providers>;
    return *s;
}

void KovantaProcessContext::install(Providers providers)
{
    slot().install(std::move(providers));
}

KovantaProcessContext::Providers KovantaProcessContext::current()
{
    return slot().current();
}

void KovantaProcessContext::resetForTesting()
{
    install(Providers{});
}

} // namespace gantrel::core::process
