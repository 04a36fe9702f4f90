// Event-log records of any length: decoded or refused, never read past their end; a decoded
// record's telemetry decodes and prints.
// fuzz-links: gantrel_quorra
#include "quorra/eventlog/Log.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const gantrel::quorra::eventlog::Log log(std::span<const std::uint8_t>(data, size));
        if (size < gantrel::quorra::eventlog::Log::MinimumSize)
            __builtin_trap(); // a short record must not decode
        (void)log.getTelemetry();
        (void)log.getTelemetryFormatted();
        (void)log.getEvent().getEventFlagName();
    } catch (const std::exception &) {
    }
    return 0;
}
