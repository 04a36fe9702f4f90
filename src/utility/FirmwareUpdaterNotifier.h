#pragma once
// The callback of a firmware upload through the Torvel unit: progress and end as for every
// ProgressNotifier, plus the end of the USB hand-over of a battery image (the battery flashes it
// afterwards). Called on the transfer's own thread; an implementation posts UI work onward.
#include "utility/ProgressNotifier.h"

#include <QString>

namespace gantrel::utility {

class FirmwareUpdaterNotifier : public ProgressNotifier
{
public:
    // The whole image has been handed to the unit (true), or the hand-over failed (false).
    // Uploads that have no separate hand-over never call it; the default does nothing.
    virtual void transmissionUSBFinished(bool complete) { (void)complete; }
    // Why the transfer failed, in the transfer's words ("Receiver CANCELED transmission, ..."),
    // just before updateFinished(false). Not every failure has one; the default does nothing.
    virtual void transferFailed(const QString& reason) { (void)reason; }

protected:
    FirmwareUpdaterNotifier() = default;
    FirmwareUpdaterNotifier(const FirmwareUpdaterNotifier&) = default;
    FirmwareUpdaterNotifier& operator=(const FirmwareUpdaterNotifier&) = default;
};

} // namespace gantrel::utility
