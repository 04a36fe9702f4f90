#pragma once
// The Torvel unit's USB link as the main window uses it: the heart-beat request the unit
// expects while its torque calibration runs. An implementation puts the request's group and
// item bytes (6, 7) in front of the payload and sends it to the unit; it throws when the unit
// cannot be reached. Called from the main window's heart-beat worker only.
#include <QByteArray>

namespace gantrel::core::controllers {

class TorvelUsbCommunicator
{
public:
    virtual ~TorvelUsbCommunicator() = default;
    virtual void sendHeartBeat(const QByteArray& payload) = 0;
};

} // namespace gantrel::core::controllers
