#include "core/process/ProcessContext.h"

#include "core/process/ProvidersSlot.h"

namespace gantrel::core::process {

// Never destroyed: the main controller, and objects that outlive static destruction, install
// and read the providers until the very end of the program.
ProvidersSlot<ProcessContext::Providers>& ProcessContext::slot()
{
    static auto* s = new ProvidersSlot<Providers>;
    return *s;
}

void ProcessContext::install(Providers providers)
{
    slot().install(std::move(providers));
}

ProcessContext::Providers ProcessContext::current()
{
    return slot().current();
}

ProcessContext::TextLookup ProcessContext::coreTexts()
{
    const std::function<TextLookup()> provider = slot().current().coreBundle;
    return provider ? provider() : TextLookup{};
}

void ProcessContext::resetForTesting()
{
    install(Providers{});
}

} // namespace gantrel::core::process
