// Feeds arbitrary payloads to the unit's configuration answer decoders: each stores exactly
// when the payload holds its layout (the remote light answer also needs a known preset), and
// every stored record renders. The first byte picks the software version the decoders see.
// fuzz-links: gantrel_arvion
#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/ConfigurationData.h"
#include "arvion/torvel/properties/ExtraConfigurationData.h"
#include "arvion/torvel/properties/RemoteLightConfigurationData.h"
#include "arvion/torvel/properties/RidingBehaviourData.h"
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
    const double version = size > 0 ? ArvionModule::formatSoftwareVersion(data[0] % 30, 2) : 0.0;

    props::ConfigurationData configuration;
    checkTorvelAnswer(
        configuration, size, props::ConfigurationData::kPayloadSize,
        [&] { return configuration.decode(payload, version); }, [&] { return configuration.toJson(); });
    if (const auto percent = configuration.snapshot().touchSensitivityPercentage;
        percent && !ArvionModule::isAtLeast(version, 2, 11) && (*percent < 1 || *percent > 100))
        std::abort();

    props::RidingBehaviourData riding;
    checkTorvelAnswer(
        riding, size, props::RidingBehaviourData::kPayloadSize, [&] { return riding.decode(payload); },
        [&] { return riding.toJson(); });

    props::ExtraConfigurationData extra;
    checkTorvelAnswer(
        extra, size, props::ExtraConfigurationData::kPayloadSize, [&] { return extra.decode(payload); },
        [&] { return extra.snapshot().values[0].has_value(); });
    checkTorvelAnswer(
        extra, size, props::ExtraConfigurationData::kTestNamePayloadSize,
        [&] { return extra.decodeFirmwareTestName(payload); },
        [&] { return extra.snapshot().firmwareCommitHash.value_or(QString()); });

    props::RemoteLightConfigurationData light;
    const bool knownPreset = size > 0 && data[0] < 6;
    checkTorvelAnswer(
        light, knownPreset ? size : 0, props::RemoteLightConfigurationData::kPayloadSize,
        [&] { return light.decode(payload); }, [&] { return light.snapshot().lightSensitivity.has_value(); });

    // The remote-settings frame is always ten bytes, whatever the values.
    if (size >= 6) {
        const auto frame = props::ConfigurationData::encodeDataToWrite(data[1], static_cast<std::int8_t>(data[2]) * 40,
                                                                       data[3], data[4], data[5] & 1, version);
        if (frame.size() != props::ConfigurationData::kRemoteWriteSize)
            std::abort();
    }
    return 0;
}
