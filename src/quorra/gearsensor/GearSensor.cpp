#include "quorra/gearsensor/GearSensor.h"

namespace gantrel::quorra::gearsensor {

GearSensor::GearSensor(Key key)
    : QuorraModule(key, DeviceRole::GEAR_SENSOR, GearSensorProperty::CONNECTIVITY(), GearSensorProperty::HEART_BEAT(),
                   GearSensorProperty::GEAR_SHIFT_STATE())
{
}

void GearSensor::handleQorCANMessage(const QorCANMessage &message)
{
    if (message.canId() != CANID::GearSensorStatus)
        return;
    const auto payload = message.payload();
    if (payload.empty()) {
        debugWarning(QStringLiteral("Gear sensor: dropped a GearSensorStatus frame without data"));
        return;
    }
    // Every frame is published, also when the state repeats.
    dispatchProperty(GearSensorProperty::GEAR_SHIFT_STATE(), GearShiftStates::valueOf(payload[0]));
}

void GearSensor::handleParameters(::gantrel::quorra::parameters::Parameters &) {}
void GearSensor::handleStateChange(ModuleState, ModuleState) {}
void GearSensor::readEssentialParameters() {}

} // namespace gantrel::quorra::gearsensor
