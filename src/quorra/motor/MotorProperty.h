#pragma once
// The motor's live-value keys. Each key is built on first use and lives for the whole process;
// a key with a frame makes the motor listen to that frame while the key has subscribers.
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/Property.h"
#include "quorra/motor/KickOverrunState.h"
#include "quorra/motor/MotorDriveStatus.h"
#include "quorra/motor/MotorErrors1.h"
#include "quorra/motor/MotorErrors2.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "quorra/motor/MotorRangeExtStatus.h"
#include "quorra/motor/MotorSpeedSensor.h"
#include "quorra/motor/MotorStatus1.h"
#include "quorra/motor/MotorStatus2.h"
#include "quorra/motor/MotorStatus3.h"
#include "quorra/motor/MotorStatus4.h"
#include "quorra/parameters/Parameters.h"

namespace gantrel::quorra::motor {

class MotorProperty
{
public:
    MotorProperty() = delete;

    // The motor's connection state, on every change (no frame).
    static Property<ModuleState> &CONNECTIVITY();
    static Property<HeartBeat> &HEART_BEAT();
    // The result set after the motor has handled a batch read.
    static Property<quorra::parameters::Parameters> &PARAMETERS();
    static Property<MotorStatus1> &STATUS_1();
    static Property<MotorStatus2> &STATUS_2();
    static Property<MotorStatus3> &STATUS_3();
    static Property<MotorStatus4> &STATUS_4();
    static Property<MotorDriveStatus> &DRIVE_STATUS();
    static Property<MotorSpeedSensor> &SPEED_SENSOR();
    static Property<MotorErrors1> &ERRORS1();
    static Property<MotorErrors2> &ERRORS2();
    static Property<MotorRangeExtStatus> &RANGE_EXTENDER_STATUS();
    // Derived from parameter reads (no frame): the flash-status snapshot and the kick-overrun state.
    static Property<MotorFlashStatus> &FLASH_STATUS();
    static Property<KickOverrunState> &KICK_OVERRUN_STATUS();
};

} // namespace gantrel::quorra::motor
