// Feeds arbitrary payloads to the unit's live-data, command, log and firmware test name answer
// decoders: each stores exactly when the payload holds its layout, and every stored record
// renders. The first byte picks the software version the live-data decoder sees.
// fuzz-links: gantrel_arvion
#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/CommandData.h"
#include "arvion/torvel/properties/LiveData.h"
#include "arvion/torvel/properties/LogMemory.h"
#include "fuzz/SilentConsole.h"
#include "fuzz/TorvelAnswerCheck.h"

#include <cstdint>
#include <span>

namespace props = gantrel::arvion::torvel::properties;
using gantrel::arvion::ArvionModule;
using gantrel::fuzz::checkTorvelAnswer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    const std::span<const std::uint8_t> payload(data, size);
    const double version = size > 0 ? ArvionModule::formatSoftwareVersion(data[0] % 4, 2) : 0.0;

    props::LiveData live;
    checkTorvelAnswer(
        live, size, props::LiveData::kPayloadSize, [&] { return live.decode(payload, version); },
        [&] { return live.toJson(); });
    if (live.snapshot().calibrationErrors.size() > ArvionModule::kCalibrationErrorBits.size())
        std::abort();
    const props::LiveData snapshot(live);
    if (snapshot.toJson() != live.toJson())
        std::abort();

    props::CommandData command;
    checkTorvelAnswer(
        command, size, props::CommandData::kPayloadSize, [&] { return command.decode(payload); },
        [&] { return command.snapshot().torqueOnMotor.value_or(-1); });

    props::LogMemory logs;
    checkTorvelAnswer(
        logs, size, props::LogMemory::kCountPayloadSize, [&] { return logs.decodeNumberOfLogs(payload); },
        [&] { return logs.getNumberOfLogs(); });
    if (logs.getNumberOfLogs() > 0) {
        checkTorvelAnswer(
            logs, size, props::LogMemory::kLogPayloadSize, [&] { return logs.decodeLog(payload); },
            [&] { return logs.getLogs().size(); });
    } else if (logs.decodeLog(payload) != (size >= props::LogMemory::kLogPayloadSize)) {
        std::abort();
    }
    if (logs.getProgress() < 0.0 || logs.getProgress() > 1.0)
        std::abort();
    return 0;
}
