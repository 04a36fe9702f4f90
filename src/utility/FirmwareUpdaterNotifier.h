#pragma once
// The callback of a firmware upload through the Torvel unit: progress and end as for every
// ProgressNotifier, plus the end of the USB hand-over of a battery image (the battery flashes it
// afterwards). Called on the transfer's own thread; an implementation posts UI work onward.
#include "utility/ProgressNotifier.h"

namespace gantrel::utility {

class FirmwareUpdaterNotifier : public ProgressNotifier
{
public:
    // The whole image has been handed to the unit (true), or the hand-over failed (false).
    // Uploads that have no separate hand-over never call it; the default does nothing.
    virtual void transmissionUSBFinished(bool complete) { (void)complete; }

protected:
    FirmwareUpdaterNotifier() = default;
    FirmwareUpdaterNotifier(const FirmwareUpdaterNotifier&) = default;
    FirmwareUpdaterNotifier& operator=(const FirmwareUpdaterNotifier&) = default;
};

} // namespace gantrel::utility
