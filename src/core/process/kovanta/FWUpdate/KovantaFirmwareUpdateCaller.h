#pragma once
// The object that started a Kovanta firmware update run (the KV1 update window): it receives
// the flashed component's progress and result and every state change, all on the update's
// worker thread, and answers whether it reports the run to the cloud itself. Implementations
// post view changes to the UI thread and return at once.
#include "core/process/kovanta/FWUpdate/KovantaFWUpdater.h"
#include "kovanta/DeviceRole.h"

namespace gantrel::core::process::FWUpdate {

class KovantaFirmwareUpdateCaller
{
public:
    virtual ~KovantaFirmwareUpdateCaller() = default;

    // The component's write progressed: fraction 0.0 to 1.0 (never above 1.0).
    virtual void handleDeviceProgress(kovanta::DeviceRole role, double fraction) = 0;
    // The component's write ended; a success is preceded by a progress of 1.0.
    virtual void handleDeviceResult(kovanta::DeviceRole role, bool success) = 0;
    // Bundle downloads: the Kovanta updater downloads nothing and never calls these.
    virtual void handleFirmwareDownloadProgress(double) {}
    virtual void handleFirmwareDownloadResult(bool) {}
    // The updater's state changed.
    virtual void handleUpdaterState(KovantaFWUpdater::State state) = 0;
    // True: the caller reports the run to the cloud itself (the updater uploads nothing anyway).
    virtual bool isCloudReporter() const { return true; }
};

} // namespace gantrel::core::process::FWUpdate
