// Feeds arbitrary payloads to the unit's fault, fault count, battery error memory and
// diagnosis answer decoders: each stores exactly when the payload holds its layout, a battery
// chunk keeps only the entries that fit, and every stored record lists its entries.
// fuzz-links: gantrel_arvion
#include "arvion/torvel/properties/BMSErrorMemory.h"
#include "arvion/torvel/properties/DiagnosisData.h"
#include "arvion/torvel/properties/FaultMemory.h"
#include "fuzz/SilentConsole.h"
#include "fuzz/TorvelAnswerCheck.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace props = gantrel::arvion::torvel::properties;
using gantrel::fuzz::checkTorvelAnswer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    const std::span<const std::uint8_t> payload(data, size);

    for (const double version : {2.2, 2.21}) {
        props::FaultMemory faults;
        checkTorvelAnswer(
            faults, size, props::FaultMemory::payloadSize(version), [&] { return faults.decode(payload, version); },
            [&] { return faults.getFaultMemory().size(); });
    }
    props::FaultMemory count;
    checkTorvelAnswer(
        count, size, props::FaultMemory::kCountPayloadSize, [&] { return count.decodeNumberOfFaults(payload); },
        [&] { return count.getNumberOfFaults(); });

    props::BMSErrorMemory bms;
    const bool whole = bms.decode(payload);
    const int announced = size > 0 ? static_cast<std::int8_t>(data[0]) : 0;
    const std::size_t fitting = size >= 2 ? (size - 2) / props::BMSErrorMemory::kEntrySize : 0;
    const std::size_t expected = announced > 0 ? std::min<std::size_t>(static_cast<std::size_t>(announced), fitting) : 0;
    if (static_cast<std::size_t>(bms.getErrors().size()) != expected)
        std::abort();
    if (bms.isComplete() && (!whole || data[1] != 1))
        std::abort();
    for (const auto& row : bms.getRows()) {
        if (row.flag.isEmpty() || row.date.isEmpty())
            std::abort();
    }

    props::DiagnosisData diagnosis;
    checkTorvelAnswer(
        diagnosis, size, props::DiagnosisData::kPayloadSize, [&] { return diagnosis.decode(payload); },
        [&] { return diagnosis.getFaults().size(); });
    if (diagnosis.getFaults().size() > 25)
        std::abort();
    return 0;
}
