// Feeds arbitrary frame payloads to every battery and range-extender record decoder and the
// error-flag decoder: short payloads must be refused with ShortDataError, anything else must
// decode and render without reading past the end.
// fuzz-links: gantrel_quorra
#include "fuzz/RecordDecodeCheck.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryErrorFlags.h"
#include "quorra/battery/BatteryOutCurrents.h"
#include "quorra/battery/BatteryStatus.h"
#include "quorra/battery/BatteryTemps.h"
#include "quorra/battery/BatteryVoltages.h"
#include "quorra/rangeextender/RangeExtenderStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace battery = gantrel::quorra::battery;
using gantrel::quorra::ModuleType;

using gantrel::fuzz::checkRecordDecode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> payload(data, size);
    checkRecordDecode<battery::BatteryVoltages>(payload);
    checkRecordDecode<battery::BatteryOutCurrents>(payload);
    checkRecordDecode<battery::BatteryChargeHealth>(payload);
    checkRecordDecode<battery::BatteryTemps>(payload);
    // The first byte (when any) picks a module type, or none.
    const std::optional<ModuleType> type = size > 0 && (data[0] & 1) ? std::optional<ModuleType>(ModuleType::VESSA430_S)
                                                                     : std::nullopt;
    const auto status = battery::BatteryStatus::decode(payload, type);
    if (status.has_value() != (size >= battery::BatteryStatus::PayloadSize))
        std::abort();
    if (status) {
        (void)status->toString();
        if (status->getBatteryErrorFlags().size() > battery::BatteryErrorFlagTable::Count)
            std::abort();
    }
    const auto re = gantrel::quorra::rangeextender::RangeExtenderStatus::decode(payload, type);
    if (re.has_value() != status.has_value())
        std::abort();
    const auto flags = battery::BatteryErrorFlagTable::parseFlags(payload, type);
    if (flags.size() > battery::BatteryErrorFlagTable::Count)
        std::abort();
    (void)battery::toString(flags);
    return 0;
}
