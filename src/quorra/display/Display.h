#pragma once
// The Quorra display and handlebar remote module. So far only the remote-type enumeration
// that the configuration helpers speak in; the module itself grows around it.

namespace gantrel::quorra::display {

class Display
{
public:
    // The handlebar remote types, in declaration order.
    enum class ControlType { NA, RING, ROAD, RING_DIGITAL, MODE, ROAD_NEW };
};

} // namespace gantrel::quorra::display
