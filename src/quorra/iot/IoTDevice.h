#pragma once
// The Quorra IoT module.

namespace gantrel::quorra::iot {

class IoTDevice
{
public:
    virtual ~IoTDevice() = default;
};

} // namespace gantrel::quorra::iot
