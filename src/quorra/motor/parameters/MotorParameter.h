#pragma once
// The motor's typed parameters: named values with their kind (number, scaled number, flag,
// date, text, UUID, enumeration, command) over one or more rows of the motor's parameter ids.
// Built once before main and immutable afterwards, so any thread may use them without a lock.
#include "quorra/ModuleType.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/LightCommand.h"
#include "quorra/parameters/NamedParameter.h"
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Writer.h"
#include "quorra/parameters/impl/ASCIIStringParameter.h"
#include "quorra/parameters/impl/BooleanParameter.h"
#include "quorra/parameters/impl/EnumParameter.h"
#include "quorra/parameters/impl/QorSNParameter.h"
#include "quorra/parameters/impl/ShortParameter.h"
#include "quorra/parameters/impl/SignedDoubleParameter.h"
#include "quorra/parameters/impl/UUIDParameter.h"
#include "quorra/parameters/impl/UnixDateParameter.h"
#include "quorra/parameters/impl/UnsignedDoubleParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"
#include "quorra/parameters/impl/UnsignedLongParameter.h"
#include "quorra/parameters/impl/VoidParameter.h"

#include <span>
#include <string_view>

namespace gantrel::quorra::motor::parameters {

class MotorParameter
{
    using Void = ::gantrel::quorra::parameters::impl::VoidParameter;
    using UInt = ::gantrel::quorra::parameters::impl::UnsignedIntegerParameter;
    using Bool = ::gantrel::quorra::parameters::impl::BooleanParameter;
    using Short = ::gantrel::quorra::parameters::impl::ShortParameter;
    using SDouble = ::gantrel::quorra::parameters::impl::SignedDoubleParameter;
    using UDouble = ::gantrel::quorra::parameters::impl::UnsignedDoubleParameter;
    using ULong = ::gantrel::quorra::parameters::impl::UnsignedLongParameter;
    using UnixDate = ::gantrel::quorra::parameters::impl::UnixDateParameter;
    using QorSN = ::gantrel::quorra::parameters::impl::QorSNParameter;
    using Text = ::gantrel::quorra::parameters::impl::ASCIIStringParameter;
    using Uuid = ::gantrel::quorra::parameters::impl::UUIDParameter;
    using LightEnum = ::gantrel::quorra::parameters::impl::EnumParameter<LightCommand>;
    using HubEnum = ::gantrel::quorra::parameters::impl::EnumParameter<GearHubType>;
    using TypeEnum = ::gantrel::quorra::parameters::impl::EnumParameter<ModuleType>;

public:
    MotorParameter() = delete;

    // A constant with its name.
    using Entry = ::gantrel::quorra::parameters::NamedParameter;

    // Every constant, grouped by kind and variant.
    static std::span<const Entry> entries();
    // The constant of that name ("WHEEL_CIRCUMFERENCE"); nullptr when there is none.
    static const ::gantrel::quorra::parameters::Parameter *byName(std::string_view name);

    // A new, empty batch to read or to write.
    static ::gantrel::quorra::parameters::Reader toRead() { return {}; }
    static ::gantrel::quorra::parameters::Writer toWrite() { return {}; }

    static const Void::Executable RESET;
    static const Void::Executable GO2BL;
    static const Void::Executable SELF_TEST_START;
    static const Void::Executable HIGH_VOLTAGE_ENABLE;
    static const Void::Executable RESTART_BIKE;
    static const Void::Executable DELETE_CONFIG_FLASH;
    static const Void::Executable ACTIVATE_NITRO_MODE;
    static const Void::Executable START_GEAR_PLAY;
    static const Void::Executable PUSH_PROFILE_CACHE;
    static const Void::Executable PULL_PROFILE_CACHE;

    static const UInt::Executable SET_BIKE_STATE;

    static const UInt::Writable SUPPORT_MODE;
    static const UInt::Writable WALK_ASSIST_COUNTER;

    static const UInt::Readable REACTIVITY_AUVEL_CACHE;
    static const UInt::Readable REACTIVITY_MERREN_CACHE;
    static const UInt::Readable REACTIVITY_BRAXO_CACHE;
    static const UInt::Readable RAMP_UP_AUVEL_CACHE;
    static const UInt::Readable RAMP_UP_MERREN_CACHE;
    static const UInt::Readable RAMP_UP_BRAXO_CACHE;
    static const UInt::Readable SUPPORT_RELATION_WATT_AUVEL_CACHE;
    static const UInt::Readable SUPPORT_RELATION_WATT_MERREN_CACHE;
    static const UInt::Readable SUPPORT_RELATION_WATT_BRAXO_CACHE;
    static const UInt::Readable MAX_POWER_AUVEL_CACHE;
    static const UInt::Readable MAX_POWER_MERREN_CACHE;
    static const UInt::Readable MAX_POWER_BRAXO_CACHE;

    static const UInt::ReadableWritable PRODUCTION_FACILITY;
    static const UInt::ReadableWritable WHEEL_CIRCUMFERENCE;
    static const UInt::ReadableWritable HARDWARE_VERSION;
    static const UInt::ReadableWritable WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT;
    static const UInt::ReadableWritable WHEEL_CIRCUMFERENCE_OEM;
    static const UInt::ReadableWritable MAX_MOTOR_RPM_NO_SPEED_SENSOR;
    static const UInt::ReadableWritable BIKE_PRODUCTION_FACILITY;
    static const UInt::ReadableWritable REACTIVITY_AUVEL;
    static const UInt::ReadableWritable GANTREL_VAR_1;
    static const UInt::ReadableWritable RAMP_UP_AUVEL;
    static const UInt::ReadableWritable SUPPORT_RELATION_AUVEL;
    static const UInt::ReadableWritable SUPPORT_RELATION_WATT_AUVEL;
    static const UInt::ReadableWritable MAX_POWER_AUVEL;
    static const UInt::ReadableWritable IDLE_TORQUE_DELAY_AUVEL;
    static const UInt::ReadableWritable REACTIVITY_MERREN;
    static const UInt::ReadableWritable GANTREL_VAR_2;
    static const UInt::ReadableWritable RAMP_UP_MERREN;
    static const UInt::ReadableWritable SUPPORT_RELATION_MERREN;
    static const UInt::ReadableWritable SUPPORT_RELATION_WATT_MERREN;
    static const UInt::ReadableWritable MAX_POWER_MERREN;
    static const UInt::ReadableWritable IDLE_TORQUE_DELAY_MERREN;
    static const UInt::ReadableWritable REACTIVITY_BRAXO;
    static const UInt::ReadableWritable GANTREL_VAR_3;
    static const UInt::ReadableWritable RAMP_UP_BRAXO;
    static const UInt::ReadableWritable SUPPORT_RELATION_BRAXO;
    static const UInt::ReadableWritable SUPPORT_RELATION_WATT_BRAXO;
    static const UInt::ReadableWritable MAX_POWER_BRAXO;
    static const UInt::ReadableWritable IDLE_TORQUE_DELAY_BRAXO;
    static const UInt::ReadableWritable STARTUP_TORQUE;
    static const UInt::ReadableWritable RESTART_TORQUE;
    static const UInt::ReadableWritable IDLE_TORQUE;
    static const UInt::ReadableWritable IDLE_TORQUE_FILTER_MULTIPLIER;
    static const UInt::ReadableWritable IDLE_TORQUE_FILTER_TIMEOUT;
    static const UInt::ReadableWritable IDLE_TORQUE_FILTER_USER_THRESHOLD;
    static const UInt::ReadableWritable MOSFET_TYPE;
    static const UInt::ReadableWritable CAN_DEBUG_1_EN;
    static const UInt::ReadableWritable FIELD_WEAKENING_RPM_COMMAND_MODE;
    static const UInt::ReadableWritable CASSETTE_MIN_GEAR;
    static const UInt::ReadableWritable CASSETTE_MAX_GEAR;
    static const UInt::ReadableWritable CHAIN_RING_MIN_GEAR;
    static const UInt::ReadableWritable CHAIN_RING_MAX_GEAR;

    static const Bool::ReadableWritable ENABLE_DIGITAL_LOCK;
    static const Bool::ReadableWritable SET_DIGITAL_LOCK;
    static const Bool::ReadableWritable ENABLE_IOT;
    static const Bool::ReadableWritable ENABLE_GEAR_SENSOR;
    static const Bool::ReadableWritable LIGHT_INSTALLED;
    static const Bool::ReadableWritable BATTERY_INSTALLED;
    static const Bool::ReadableWritable LIGHT_DEFAULT_ON;
    static const Bool::ReadableWritable ENABLE_OVERRUN;

    static const SDouble::ReadableWritable EOL_AVG_TORQUE;
    static const SDouble::ReadableWritable EOL_MIN_TORQUE;
    static const SDouble::ReadableWritable EOL_MAX_TORQUE;
    static const SDouble::ReadableWritable OEM_EOL_AVG_TORQUE;
    static const SDouble::ReadableWritable OEM_EOL_MIN_TORQUE;
    static const SDouble::ReadableWritable OEM_EOL_MAX_TORQUE;

    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_1;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_2;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_3;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_4;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_5;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_6;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_7;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_8;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_9;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_10;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_11;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_12;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_13;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_14;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_15;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_16;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_17;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_18;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_19;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_20;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_21;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_22;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_23;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_24;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_25;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_26;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_27;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_28;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_29;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_30;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_31;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_32;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_33;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_34;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_35;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_36;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_37;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_38;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_39;
    static const Short::ReadableWritable BEHAVIOR_DEBUG_VARIABLE_40;

    static const UDouble::ReadableWritable MOTOR_TORQUE_CONSTANT;
    static const UDouble::ReadableWritable BIKE_MAX_SPEED;
    static const UDouble::ReadableWritable BIKE_MAX_SPEED_OEM;

    static const UDouble::Readable GEAR_PLAY_DEGREE;
    static const UDouble::Readable GEAR_PLAY_DEGREE_LOAD;

    static const UDouble::ReadableWritable ODOMETER;
    static const UDouble::ReadableWritable BIKE_MAX_GEAR_RATIO;
    static const UDouble::ReadableWritable BIKE_MIN_GEAR_RATIO;
    static const UDouble::ReadableWritable HUB_MIN_GEAR_RATIO;
    static const UDouble::ReadableWritable HUB_MAX_GEAR_RATIO;
    static const UDouble::ReadableWritable AVERAGE_LIGHT_POWER;

    static const ULong::ReadableWritable OEM_SERIAL_NUMBER;

    static const ULong::Readable FW_VERSION;
    static const ULong::Readable BL_FW_VERSION;

    static const UnixDate::ReadableWritable PRODUCTION_DATE;
    static const UnixDate::ReadableWritable BIKE_PRODUCTION_DATE;

    static const QorSN::ReadableWritable SERIAL_NUMBER;

    static const Text::ReadableWritable BIKE_SN;
    static const Text::ReadableWritable BIKE_KEY_SN;
    static const Text::ReadableWritable BIKE_NAME;

    static const Uuid::ReadableWritable PROFILE_UUID;

    static const Uuid::Readable PROFILE_UUID_CACHE;

    static const LightEnum::Writable LIGHT_STATE;

    static const HubEnum::ReadableWritable HUB_TYPE;

    static const TypeEnum::Readable DEVICE_TYPE;
};

} // namespace gantrel::quorra::motor::parameters
