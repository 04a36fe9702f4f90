#pragma once
// Forward declarations of the device-model types that processes hold by pointer: the families'
// roots (the process base) and their modules (the families' process bases).

namespace gantrel::arvion::torvel { class Torvel; }
namespace gantrel::quorra {
class QorSystem;
namespace motor { class Motor; }
namespace torquesensor { class TorqueSensor; }
namespace battery { class Battery; }
namespace iot { class IoTDevice; }
namespace display { class Display; }
namespace gearsensor { class GearSensor; }
namespace rangeextender { class RangeExtender; }
} // namespace gantrel::quorra
namespace gantrel::kovanta {
class KovantaSystem;
class DriveUnit;
class Battery;
class TorqueSensor;
class VCU;
class ConnectorBracket;
class Remote;
class IntegrationCable;
} // namespace gantrel::kovanta
