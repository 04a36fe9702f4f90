#pragma once
// What the Brenna processes read of the application: the Torvel unit's model, its live-data
// start, its records and the tool's heart-beat, installed by the Brenna main-window duties so
// that process code never links the windows. Each provider may be empty: then its value is
// absent, as without a Brenna family. Providers run on the caller's thread and must be
// thread-safe.
#include "core/process/FamilyProcessContext.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>

namespace gantrel::arvion::torvel {
class Torvel;
}
namespace gantrel::core::data {
class TorvelRecordSource;
}

namespace gantrel::core::process {

struct BrennaProcessProviders
{
    // The Torvel unit's model (made on first use).
    std::function<std::shared_ptr<arvion::torvel::Torvel>()> torvel;
    // The Torvel unit's start of live data for the named requester: the pending answer of
    // the request. Without it, a start fails (false).
    std::function<std::future<bool>(const QString& requester)> startTorvelLiveData;
    // The live Torvel unit's records as the Brenna bike block reads them. Without it every
    // record is absent.
    std::function<std::shared_ptr<data::TorvelRecordSource>()> torvelRecordSource;
    // The tool's USB heart-beat to the Torvel unit during its user calibration: start and
    // stop. Without them nothing is sent.
    std::function<void()> startBreHeartBeat;
    std::function<void()> stopBreHeartBeat;
};

using BrennaProcessContext = FamilyProcessContext<BrennaProcessProviders>;

} // namespace gantrel::core::process
