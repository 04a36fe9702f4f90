#pragma once
// The device-model references every page controller reads: the families' roots and their
// modules. A controller's initialize has the installed families' main-window duties fill them
// (MainDuties::fillDeviceRefs); page controllers use them as their own members.

#include "core/process/DeviceModelTypes.h"

#include <memory>

namespace gantrel::core::controllers {

struct DeviceRefs
{
    std::shared_ptr<arvion::torvel::Torvel> m_torvel;
    std::shared_ptr<quorra::QorSystem> m_qorSystem;
    std::shared_ptr<quorra::motor::Motor> m_motor;
    std::shared_ptr<quorra::display::Display> m_display;
    std::shared_ptr<quorra::battery::Battery> m_battery;
    std::shared_ptr<quorra::torquesensor::TorqueSensor> m_torqueSensor;
    std::shared_ptr<quorra::iot::IoTDevice> m_iotDevice;
    std::shared_ptr<quorra::gearsensor::GearSensor> m_gearSensor;
    std::shared_ptr<quorra::rangeextender::RangeExtender> m_rangeExtender;
    std::shared_ptr<kovanta::KovantaSystem> m_kv1System;
    std::shared_ptr<kovanta::VCU> m_vcu;
    std::shared_ptr<kovanta::DriveUnit> m_driveUnit;
    std::shared_ptr<kovanta::Battery> m_kv1Battery;
    std::shared_ptr<kovanta::TorqueSensor> m_kv1TorqueSensor;
    std::shared_ptr<kovanta::ConnectorBracket> m_connectorBracket;
    std::shared_ptr<kovanta::Remote> m_remote;
    std::shared_ptr<kovanta::IntegrationCable> m_integrationCable;
};

} // namespace gantrel::core::controllers
