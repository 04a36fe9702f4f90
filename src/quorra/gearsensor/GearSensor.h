#pragma once
// The bike's gear sensor as the tool sees it: a Quorra module that publishes the direction of
// every gear shift it reports. It reads no parameters (its role has no parameter ids, so it
// sends no request and listens to no answer id) and keeps no data of its own.
#include "quorra/QuorraModule.h"
#include "quorra/gearsensor/GearSensorProperty.h"
#include "quorra/gearsensor/GearShiftState.h"

namespace gantrel::quorra::gearsensor {

class GearSensor : public QuorraModule
{
public:
    using GearShiftState = gearsensor::GearShiftState;

    explicit GearSensor(Key key);

protected:
    void handleParameters(::gantrel::quorra::parameters::Parameters &parameters) override;
    void handleQorCANMessage(const QorCANMessage &message) override;
    void handleStateChange(ModuleState oldState, ModuleState newState) override;
    void readEssentialParameters() override;
};

} // namespace gantrel::quorra::gearsensor
