#include "core/process/quorra/QuorraProcessContext.h"

#include "core/process/ProvidersSlot.h"

namespace gantrel::core::process {

// Never destroyed: objects that outlive static destruction may still read it.
ProvidersSlot<QuorraProcessContext::Providers>& QuorraProcessContext::slot()
{
    static auto* s = new ProvidersSlot<Providers>;
    return *s;
}

void QuorraProcessContext::install(Providers providers)
{
    slot().install(std::move(providers));
}

QuorraProcessContext::Providers QuorraProcessContext::current()
{
    return slot().current();
}

void QuorraProcessContext::resetForTesting()
{
    install(Providers{});
}

} // namespace gantrel::core::process
