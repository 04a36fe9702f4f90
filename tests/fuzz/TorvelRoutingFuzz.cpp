// Any message bytes handed to the Torvel link's routing, as the link would hand over one
// transfer: every route checks the length its decoder or special handling reads, so no message
// reads past its end, and the routing of a message never throws.
// fuzz-links: gantrel_arvion
#include "arvion/torvel/Torvel.h"
#include "fuzz/SilentConsole.h"

#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using gantrel::arvion::torvel::Torvel;
    gantrel::fuzz::SilentConsole::install();
    // One model for the run: its records take whatever the messages carry.
    static Torvel* const model = new Torvel();
    const std::span<const std::uint8_t> message(data, size);
    // The fault count and the live-data flags depend on the unit's software version.
    for (const double version : {2.01, 2.21}) {
        model->getStatus().setSoftwareVersion(version);
        model->getCommunicator().route(message);
    }
    return 0;
}
