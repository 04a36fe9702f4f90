#include "quorra/gearsensor/GearSensorParam.h"

namespace gantrel::quorra::gearsensor {

constinit const GearSensorParam GearSensorParam::Response{"Response", 0, "H", 0x00};

} // namespace gantrel::quorra::gearsensor
