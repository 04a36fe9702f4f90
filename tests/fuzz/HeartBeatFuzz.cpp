// Heart-beat payloads of any length: decoded or refused, never read past their end.
// fuzz-links: gantrel_quorra
#include "quorra/HeartBeat.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> payload(data, size);
    if (const auto beat = gantrel::quorra::HeartBeat::decode(payload)) {
        if (size < gantrel::quorra::HeartBeat::PayloadSize)
            __builtin_trap(); // a short payload must not decode
    }
    return 0;
}
