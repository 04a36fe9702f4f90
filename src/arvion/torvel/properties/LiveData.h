#pragma once
// The latest live-data frame of the unit (answer [4,1]): 54 raw values (temperatures,
// voltages, battery, rider and motor values, the unit's clock, fault and state flags, detected
// components, the 12 V box's light state, the user-calibration step) and the current
// user-calibration errors. Raw values as the unit sends them; scaling is the viewer's.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace gantrel::arvion::torvel::properties {

struct LiveDataValues
{
    using I = std::optional<std::int32_t>;
    using B = std::optional<bool>;
    I temperatureControlBoard, temperatureGearbox, temperaturePowerBoard, temperatureBattery;
    I voltageLogic, voltagePower, batterySoc, batteryRemainingCapacity;
    B batteryDischargeState, batteryChargeState;
    I batteryCurrentDelivery, torvelPluggedIn, supportLevel, systemActive, lightBrightness;
    I torqueUser, cadenceUser, ticks, tickLastPeriod, speedSensorDetected, bikeSpeed;
    I maxRpmMotorSet, torqueMotorSet, powerFactorMotor, supportLevelSet, motorOnSet;
    I currentMotor, torqueMotor, rpmsMotor;
    I systemHour, systemMinute, systemSecond, systemDay, systemMonth, systemYear;
    I motorOutputPower, batteryDischargeSetState, softFaultDetected, hardFaultDetected, rainModeActivated;
    std::optional<ArvionModule::InternalState> torvelInternalState;
    // From software 2.02 on.
    B remoteDetected, batteryDetected, v12ConnectorBoxDetected, bottomBracketDetected;
    B v12ConnectorBoxMosfetStatus, v12ConnectorBoxLightCommand, v12ConnectorBoxLightDisconnected;
    B v12ConnectorBoxOverCurrent, v12ConnectorBoxPoor12V, v12ConnectorBoxPowerStageFail;
    I v12ConnectorBoxLampCurrent;
    B remoteLightCommand;
    std::optional<ArvionModule::UserCalibrationSubState> userCalibrationSubState;
    // Not exported; refilled in place on each frame.
    std::vector<ArvionModule::UserCalibrationError> calibrationErrors;
};

class LiveData : public LockedRecord<LiveDataValues>
{
public:
    static constexpr std::size_t kPayloadSize = 63;

    LiveData() { init(); }
    // A snapshot of another record: its values and errors, without its listeners.
    LiveData(const LiveData& other);
    LiveData& operator=(const LiveData&) = delete;

    // All values null, the error list empty; no event.
    void init();

    // Decodes one frame with the unit's software version, stores it whole, fires "changed";
    // false (nothing stored) when the payload is short. Allocates nothing.
    bool decode(std::span<const std::uint8_t> payload, double softwareVersion);

    // The keys of the values that are set (at most 54).
    RecordJson::Members jsonMembers() const;
    QString toJson() const { return RecordJson::toText(jsonMembers()); }

private:
    // What the last decode left in the values: nothing known, or every value it writes present,
    // the detection values absent (Basic) or present too (Detailed).
    enum class Shape : std::uint8_t { Unknown, Basic, Detailed };

    // Under the lock: the version of the last frame and whether it sends the detection bits.
    double m_detailedFor = std::numeric_limits<double>::quiet_NaN();
    bool m_detailed = false;
    // Under the lock: the shape of the last decode and the replacements() it was made after.
    Shape m_shape = Shape::Unknown;
    std::uint64_t m_shapeOf = 0;
};

} // namespace gantrel::arvion::torvel::properties
