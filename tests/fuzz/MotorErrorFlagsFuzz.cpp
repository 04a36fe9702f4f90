// Feeds arbitrary payloads to both motor error-frame decoders: never fails, frame 2 always
// gives an empty map and frame 1 at most 64 flags whose codes are six digits.
// fuzz-links: gantrel_quorra
#include "quorra/motor/MotorErrors1.h"
#include "quorra/motor/MotorErrors2.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace motor = gantrel::quorra::motor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> payload(data, size);
    const std::optional<gantrel::quorra::ModuleType> type =
        size > 0 && (data[0] & 1) ? std::optional(gantrel::quorra::ModuleType::MOTOR_F4) : std::nullopt;
    const motor::MotorErrors1 first(payload, type);
    if (first.errors().size() > motor::MotorErrorFlags::Count)
        std::abort();
    for (const auto &[code, flag] : first.errors())
        if (code.size() != 6)
            std::abort();
    if (!motor::MotorErrors2(payload, type).errors().empty())
        std::abort();
    return 0;
}
