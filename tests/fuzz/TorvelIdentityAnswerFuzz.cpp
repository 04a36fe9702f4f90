// Feeds arbitrary payloads to the unit's identity, usage and component answer decoders: each
// stores exactly when the payload holds its layout, and every stored record renders its JSON.
// fuzz-links: gantrel_arvion
#include "arvion/torvel/properties/BootloaderFactoryData.h"
#include "arvion/torvel/properties/BottomBracketOEMData.h"
#include "arvion/torvel/properties/BottomBracketProductionData.h"
#include "arvion/torvel/properties/BottomBracketUsageData.h"
#include "arvion/torvel/properties/RemoteOEMData.h"
#include "arvion/torvel/properties/RemoteProductionData.h"
#include "arvion/torvel/properties/SystemInfoData.h"
#include "arvion/torvel/properties/TorvelOEMData.h"
#include "arvion/torvel/properties/TorvelProductionData.h"
#include "arvion/torvel/properties/TorvelUsageData.h"
#include "arvion/torvel/properties/V12ConnectorBoxLightInfo.h"
#include "arvion/torvel/properties/V12ConnectorBoxProductionData.h"
#include "fuzz/SilentConsole.h"
#include "fuzz/TorvelAnswerCheck.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace props = gantrel::arvion::torvel::properties;
using gantrel::fuzz::checkTorvelAnswer;

namespace {

template <typename Record>
void check(Record& record, std::span<const std::uint8_t> payload)
{
    checkTorvelAnswer(
        record, payload.size(), Record::kPayloadSize, [&] { return record.decode(payload); },
        [&] { return record.toJson(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    const std::span<const std::uint8_t> payload(data, size);
    props::SystemInfoData system;
    std::atomic<double> version{0.0};
    checkTorvelAnswer(
        system, size, props::SystemInfoData::kPayloadSize, [&] { return system.decode(payload, &version); },
        [&] { return system.toJson(); });
    // The unit's version is stored exactly with a stored answer.
    const double expectedVersion = size >= props::SystemInfoData::kPayloadSize
                                       ? gantrel::arvion::ArvionModule::formatSoftwareVersion(data[0], data[1])
                                       : 0.0;
    if (version.load() != expectedVersion)
        std::abort();
    props::TorvelProductionData production;
    check(production, payload);
    props::BootloaderFactoryData factory;
    checkTorvelAnswer(
        factory, size, props::TorvelProductionData::kPayloadSize, [&] { return factory.decode(payload); },
        [&] { return factory.snapshot().torvelVersion.has_value(); });
    props::TorvelOEMData oem;
    check(oem, payload);
    props::TorvelUsageData usage;
    check(usage, payload);
    props::BottomBracketProductionData bbProduction;
    check(bbProduction, payload);
    props::BottomBracketOEMData bbOem;
    check(bbOem, payload);
    props::BottomBracketUsageData bbUsage;
    check(bbUsage, payload);
    props::RemoteProductionData remote;
    check(remote, payload);
    props::RemoteOEMData remoteOem;
    check(remoteOem, payload);
    props::V12ConnectorBoxProductionData box;
    check(box, payload);
    props::V12ConnectorBoxLightInfo light;
    check(light, payload);
    return 0;
}
