#pragma once
// What the system overview page read from a Quorra bike's modules for the PDF system report,
// already decoded: one field per parameter the report prints, absent when the parameter was not
// read or not answered. The page fills it from its parameter readings (motor, display, battery,
// IoT module) and the torque sensor's parameter set.
#include "quorra/ModuleType.h"
#include "quorra/display/Display.h"
#include "quorra/motor/GearHubType.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace gantrel::core::data {

struct QorReportReadings
{
    // The display's control mapping as the report names it.
    enum class ControlMapping { NA, URBAN, FERROW };

    struct Motor
    {
        std::optional<QString> serialNumber;
        std::optional<quorra::ModuleType> deviceType;
        std::optional<std::uint64_t> fwVersion;
        std::optional<qint64> hwVersion;
        std::optional<qint64> productionDate; // milliseconds since the epoch
        std::optional<QString> bikeName;
        std::optional<QString> bikeSerialNumber;
        std::optional<qint64> oemSerialNumber;
        std::optional<QString> keySerialNumber;
        // Support modes 1 to 3.
        std::array<std::optional<qint64>, 3> maxWatt;
        std::array<std::optional<qint64>, 3> supportRelationWatts;
        std::array<std::optional<qint64>, 3> reactivityStartup;
        std::optional<qint64> wheelCircumferenceOEM;
        std::optional<qint64> wheelCircumference;
        std::optional<qint64> wheelCircumferenceMaxAdj;
        std::optional<qint64> maxMotorRPMNoSpeedSensor;
        std::optional<double> bikeMaxSpeedOEM; // km/h
        std::optional<double> bikeMaxSpeed;    // km/h
        std::optional<bool> batteryInstalled;
        std::optional<bool> enIOT;
        std::optional<bool> enGearSensor;
        std::optional<bool> enDigLock;
        std::optional<bool> lightInstalled;
        std::optional<bool> lightDefaultOn;
        std::optional<bool> enableOverrun;
        std::optional<qint64> chainringMaxGear;
        std::optional<qint64> chainringMinGear;
        std::optional<qint64> cassetteMaxGear;
        std::optional<qint64> cassetteMinGear;
        std::optional<quorra::motor::GearHubType> hubType;
        std::optional<double> hubMaxGearRatio;
        std::optional<double> hubMinGearRatio;
        std::optional<double> bikeMaxGearRatio;
        std::optional<double> bikeMinGearRatio;
    };

    struct Display
    {
        std::optional<QString> serialNumber;
        std::optional<quorra::ModuleType> deviceType;
        std::optional<quorra::display::Display::ControlType> controlType;
        std::optional<std::uint64_t> fwVersion;
        std::optional<qint64> hwVersion;
        std::optional<qint64> productionDate; // milliseconds since the epoch
        std::optional<ControlMapping> controlMapping;
        std::optional<qint32> antDeviceId;
    };

    struct Battery
    {
        std::optional<QString> serialNumber;
        std::optional<double> dischargeRateEvolution;
        std::optional<double> totalEnergyThroughput;
        std::optional<qint64> totalCapacityThroughput;
    };

    struct IoT
    {
        std::optional<QString> serialNumber;
        std::optional<qint64> soc;
    };

    struct TorqueSensor
    {
        std::optional<qint64> serialNumber;
        std::optional<std::uint64_t> firmwareRevision;
        std::optional<QString> hardwareId;
    };

    Motor motor;
    Display display;
    Battery battery;
    std::optional<IoT> iot; // absent when the page has no IoT readings
    TorqueSensor torqueSensor;
};

} // namespace gantrel::core::data
