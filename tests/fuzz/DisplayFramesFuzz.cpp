// Feeds arbitrary frame payloads to the display's status and error-flag decoders and to the
// parameter answers they are read from: a short status payload must be refused (decode gives
// nothing, the constructor raises ShortDataError), anything else must decode and render without
// reading past the end; the error word never yields more than its 64 flags.
// fuzz-links: gantrel_quorra
#include "quorra/QuorraError.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayErrors.h"
#include "quorra/display/DisplayStatus.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/display/parameters/DisplayParameter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace display = gantrel::quorra::display;
using gantrel::quorra::ModuleType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> payload(data, size);
    // The first byte (when any) picks the firmware layout and the module type.
    const bool newer = size > 0 && (data[0] & 1);
    const std::int64_t version = newer ? 0x02000100 : 0;
    const auto status = display::DisplayStatus::decode(payload, version);
    if (status.has_value() != (size >= display::DisplayStatus::PayloadSize))
        std::abort();
    if (status)
        (void)status->toString();
    try {
        const display::DisplayStatus s(payload, version);
        if (size < display::DisplayStatus::PayloadSize)
            std::abort();
    } catch (const gantrel::quorra::ShortDataError &) {
        if (size >= display::DisplayStatus::PayloadSize)
            std::abort();
    }
    const std::optional<ModuleType> type = newer ? std::optional<ModuleType>(ModuleType::GLIMRA_HUB) : std::nullopt;
    const display::DisplayErrors errors(payload, type);
    if (errors.getFlags().size() > display::DisplayErrorFlagTable::Count)
        std::abort();
    (void)errors.toString();

    // Answers of the typed parameters: pairs of 16-bit numbers as the values of consecutive ids.
    namespace dp = display::parameters;
    gantrel::quorra::parameters::PieceMap answers;
    const auto rows = dp::DisplayParam::values();
    for (std::size_t i = 0; i + 1 < size && i / 2 < rows.size(); i += 2)
        answers.put(rows[i / 2], {static_cast<std::int32_t>(data[i] | (data[i + 1] << 8))});
    for (const auto &entry : dp::DisplayParameter::entries())
        if (const auto *readable = dynamic_cast<const gantrel::quorra::parameters::ReadableParameter *>(entry.parameter))
            (void)readable->getValue(answers);
    return 0;
}
