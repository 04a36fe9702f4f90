#pragma once
// A snapshot of a Quorra bike's live values for the PDF system report, held as texts the
// producer has already formatted (unit included). Every field is absent until set.
//
// Module callbacks fill the fields from the threads that deliver the values while the report
// page reads them, so each access takes the record's lock; a field holds the text stored last.
#include <QString>

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace gantrel::core::helpers {

class QorLiveData
{
public:
    // The fields in declaration order; the names are also the labels of the text form.
    enum class Field {
        batteryDateTime,
        motorStatus,
        torqueSensorStatus,
        batteryStatus,
        displayStatus,
        iotStatus,
        gsStatus,
        voltageLogic,
        voltagePower,
        batterySOC,
        batteryRSOC,
        batterySOH,
        batteryRemainingCapacity,
        batterydischargeState,
        batteryChargeState,
        batterycurrentDevilery,
        batteryDischargeSetState,
        batteryHighestCellV,
        powerFactorMotor,
        supportLevelSet,
        motorMachineState,
        currentMotor,
        torqueMotor,
        rpmsMotor,
        motorOutputPower,
        bikeDigitallyLocked,
        temperatureControlBoard,
        temperatureGearbox,
        temperaturePowerBoard,
        temperaturePowerBattery,
        temperatureTs,
        systemActive,
        lightBrightness,
        ctrlVoltage,
        torqueUser,
        candenceUser,
        ticks,
        tickLastPeriod,
        bikeSpeed,
    };
    static constexpr std::size_t kFieldCount = 39;

    // A field's text, or no value while it is absent.
    using Text = std::optional<QString>;

    QorLiveData() = default;
    QorLiveData(const QorLiveData &other);
    QorLiveData &operator=(const QorLiveData &other);

    // The label of a field in the text form ("batterydischargeState").
    static std::string_view label(Field field);

    Text get(Field field) const;
    void set(Field field, Text text);

    Text getBatteryDateTime() const { return get(Field::batteryDateTime); }
    void setBatteryDateTime(Text text) { set(Field::batteryDateTime, std::move(text)); }
    Text getMotorStatus() const { return get(Field::motorStatus); }
    void setMotorStatus(Text text) { set(Field::motorStatus, std::move(text)); }
    Text getTorqueSensorStatus() const { return get(Field::torqueSensorStatus); }
    void setTorqueSensorStatus(Text text) { set(Field::torqueSensorStatus, std::move(text)); }
    Text getBatteryStatus() const { return get(Field::batteryStatus); }
    void setBatteryStatus(Text text) { set(Field::batteryStatus, std::move(text)); }
    Text getDisplayStatus() const { return get(Field::displayStatus); }
    void setDisplayStatus(Text text) { set(Field::displayStatus, std::move(text)); }
    Text getIotStatus() const { return get(Field::iotStatus); }
    void setIotStatus(Text text) { set(Field::iotStatus, std::move(text)); }
    Text getGsStatus() const { return get(Field::gsStatus); }
    void setGsStatus(Text text) { set(Field::gsStatus, std::move(text)); }
    Text getVoltageLogic() const { return get(Field::voltageLogic); }
    void setVoltageLogic(Text text) { set(Field::voltageLogic, std::move(text)); }
    Text getVoltagePower() const { return get(Field::voltagePower); }
    void setVoltagePower(Text text) { set(Field::voltagePower, std::move(text)); }
    Text getBatterySOC() const { return get(Field::batterySOC); }
    void setBatterySOC(Text text) { set(Field::batterySOC, std::move(text)); }
    Text getBatteryRSOC() const { return get(Field::batteryRSOC); }
    void setBatteryRSOC(Text text) { set(Field::batteryRSOC, std::move(text)); }
    Text getBatterySOH() const { return get(Field::batterySOH); }
    void setBatterySOH(Text text) { set(Field::batterySOH, std::move(text)); }
    Text getBatteryRemainingCapacity() const { return get(Field::batteryRemainingCapacity); }
    void setBatteryRemainingCapacity(Text text) { set(Field::batteryRemainingCapacity, std::move(text)); }
    Text getBatteryDischargeState() const { return get(Field::batterydischargeState); }
    void setBatteryDischargeState(Text text) { set(Field::batterydischargeState, std::move(text)); }
    Text getBatteryChargeState() const { return get(Field::batteryChargeState); }
    void setBatteryChargeState(Text text) { set(Field::batteryChargeState, std::move(text)); }
    Text getBatteryCurrentDelivery() const { return get(Field::batterycurrentDevilery); }
    void setBatterycurrentDevilery(Text text) { set(Field::batterycurrentDevilery, std::move(text)); }
    Text getBatteryDischargeSetState() const { return get(Field::batteryDischargeSetState); }
    void setBatteryDischargeSetState(Text text) { set(Field::batteryDischargeSetState, std::move(text)); }
    Text getBatteryHighestCellV() const { return get(Field::batteryHighestCellV); }
    void setBatteryHighestCellV(Text text) { set(Field::batteryHighestCellV, std::move(text)); }
    Text getPowerFactorMotor() const { return get(Field::powerFactorMotor); }
    void setPowerFactorMotor(Text text) { set(Field::powerFactorMotor, std::move(text)); }
    Text getSupportLevelSet() const { return get(Field::supportLevelSet); }
    void setSupportLevelSet(Text text) { set(Field::supportLevelSet, std::move(text)); }
    Text getMotorMachineState() const { return get(Field::motorMachineState); }
    void setMotorMachineState(Text text) { set(Field::motorMachineState, std::move(text)); }
    Text getCurrentMotor() const { return get(Field::currentMotor); }
    void setCurrentMotor(Text text) { set(Field::currentMotor, std::move(text)); }
    Text getTorqueMotor() const { return get(Field::torqueMotor); }
    void setTorqueMotor(Text text) { set(Field::torqueMotor, std::move(text)); }
    Text getRpmsMotor() const { return get(Field::rpmsMotor); }
    void setRpmsMotor(Text text) { set(Field::rpmsMotor, std::move(text)); }
    Text getMotorOutputPower() const { return get(Field::motorOutputPower); }
    void setMotorOutputPower(Text text) { set(Field::motorOutputPower, std::move(text)); }
    Text getBikeDigitallyLocked() const { return get(Field::bikeDigitallyLocked); }
    void setBikeDigitallyLocked(Text text) { set(Field::bikeDigitallyLocked, std::move(text)); }
    Text getTemperatureControlBoard() const { return get(Field::temperatureControlBoard); }
    void setTemperatureControlBoard(Text text) { set(Field::temperatureControlBoard, std::move(text)); }
    Text getTemperatureGearbox() const { return get(Field::temperatureGearbox); }
    void setTemperatureGearbox(Text text) { set(Field::temperatureGearbox, std::move(text)); }
    Text getTemperaturePowerBoard() const { return get(Field::temperaturePowerBoard); }
    void setTemperaturePowerBoard(Text text) { set(Field::temperaturePowerBoard, std::move(text)); }
    Text getTemperaturePowerBattery() const { return get(Field::temperaturePowerBattery); }
    void setTemperaturePowerBattery(Text text) { set(Field::temperaturePowerBattery, std::move(text)); }
    Text getTemperatureTs() const { return get(Field::temperatureTs); }
    void setTemperatureTs(Text text) { set(Field::temperatureTs, std::move(text)); }
    Text getSystemActive() const { return get(Field::systemActive); }
    void setSystemActive(Text text) { set(Field::systemActive, std::move(text)); }
    Text getLightBrightness() const { return get(Field::lightBrightness); }
    void setLightBrightness(Text text) { set(Field::lightBrightness, std::move(text)); }
    Text getCtrlVoltage() const { return get(Field::ctrlVoltage); }
    void setCtrlVoltage(Text text) { set(Field::ctrlVoltage, std::move(text)); }
    Text getTorqueUser() const { return get(Field::torqueUser); }
    void setTorqueUser(Text text) { set(Field::torqueUser, std::move(text)); }
    Text getCadenceUser() const { return get(Field::candenceUser); }
    void setCandenceUser(Text text) { set(Field::candenceUser, std::move(text)); }
    Text getTicks() const { return get(Field::ticks); }
    void setTicks(Text text) { set(Field::ticks, std::move(text)); }
    Text getTickLastPeriod() const { return get(Field::tickLastPeriod); }
    void setTickLastPeriod(Text text) { set(Field::tickLastPeriod, std::move(text)); }
    Text getBikeSpeed() const { return get(Field::bikeSpeed); }
    void setBikeSpeed(Text text) { set(Field::bikeSpeed, std::move(text)); }

    // "QorLiveData{batteryDateTime='...', ...}" over every field but batterySOH; an absent
    // field reads null. Texts are written as they are, without escaping.
    QString toString() const;

private:
    mutable std::mutex m_mutex;
    std::array<Text, kFieldCount> m_fields;
};

} // namespace gantrel::core::helpers
