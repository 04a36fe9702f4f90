#pragma once
// The object that started a Quorra firmware update run (an update window, the motor flash fix):
// it receives module progress and results, download progress and result and every state change,
// all on the thread that causes them (mostly the update's worker), and answers whether it
// reports the run to the cloud itself. Implementations post view changes to the UI thread.
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "quorra/DeviceRole.h"

namespace gantrel::core::process::FWUpdate {

class QorFirmwareUpdateCaller
{
public:
    virtual ~QorFirmwareUpdateCaller() = default;

    // A module's flashing progressed: fraction 0.0 to 1.0 of all its images in this run.
    virtual void handleDeviceProgress(quorra::DeviceRole role, double fraction) = 0;
    // A module's flashing ended.
    virtual void handleDeviceResult(quorra::DeviceRole role, bool success) = 0;
    // The bundle download progressed (0.0 to 1.0) or ended.
    virtual void handleFirmwareDownloadProgress(double) {}
    virtual void handleFirmwareDownloadResult(bool) {}
    // The updater's state changed.
    virtual void handleUpdaterState(QorFWUpdater::State state) = 0;
    // True: the caller reports the run to the cloud, and the updater uploads nothing.
    virtual bool isCloudReporter() const { return true; }
};

} // namespace gantrel::core::process::FWUpdate
