#include "quorra/motor/parameters/MotorParameter.h"

#include "quorra/motor/parameters/MotorParam.h"

#include <array>

namespace gantrel::quorra::motor::parameters {

namespace {

template <typename E, std::size_t N>
std::vector<E> listOf(const std::array<E, N> &values)
{
    return {values.begin(), values.end()};
}

::gantrel::quorra::parameters::impl::EnumParameter<LightCommand>::Functions lightFunctions()
{
    return {[](int code) { return LightCommands::valueOf(code); },
            [](LightCommand c) { return static_cast<int>(code(c)); }, [] { return listOf(LightCommands::values()); },
            [](const QString &name) -> std::optional<LightCommand> { return LightCommands::valueOfName(name); }};
}

::gantrel::quorra::parameters::impl::EnumParameter<GearHubType>::Functions hubFunctions()
{
    return {[](int code) { return GearHubTypes::valueOf(code); },
            [](GearHubType h) { return static_cast<int>(code(h)); }, [] { return listOf(GearHubTypes::values()); },
            [](const QString &name) -> std::optional<GearHubType> { return GearHubTypes::valueOfName(name); }};
}

// The motor's type is only read: no constant-to-code and no by-name conversion.
::gantrel::quorra::parameters::impl::EnumParameter<ModuleType>::Functions typeFunctions()
{
    return {[](int code) { return ModuleTypes::valueOf(code); },
            {},
            [] {
                std::vector<ModuleType> all;
                for (const ModuleTypeRow &r : ModuleTypes::table())
                    all.push_back(r.value);
                return all;
            },
            {}};
}

} // namespace

const MotorParameter::Void::Executable MotorParameter::RESET{MotorParam::Rst};
const MotorParameter::Void::Executable MotorParameter::GO2BL{MotorParam::Go2BL};
const MotorParameter::Void::Executable MotorParameter::SELF_TEST_START{MotorParam::SelfTestStart};
const MotorParameter::Void::Executable MotorParameter::HIGH_VOLTAGE_ENABLE{MotorParam::HVoltageEn};
const MotorParameter::Void::Executable MotorParameter::RESTART_BIKE{MotorParam::RestartBike};
const MotorParameter::Void::Executable MotorParameter::DELETE_CONFIG_FLASH{MotorParam::DeleteConfigFLASH};
const MotorParameter::Void::Executable MotorParameter::ACTIVATE_NITRO_MODE{MotorParam::EnNitro};
const MotorParameter::Void::Executable MotorParameter::START_GEAR_PLAY{MotorParam::StartGearPlay};
const MotorParameter::Void::Executable MotorParameter::PUSH_PROFILE_CACHE{MotorParam::PushProfileCache};
const MotorParameter::Void::Executable MotorParameter::PULL_PROFILE_CACHE{MotorParam::PullProfileCache};
const MotorParameter::UInt::Executable MotorParameter::SET_BIKE_STATE{MotorParam::SetBikeState};
const MotorParameter::UInt::Writable MotorParameter::SUPPORT_MODE{MotorParam::SupMode};
const MotorParameter::UInt::Writable MotorParameter::WALK_ASSIST_COUNTER{MotorParam::WalkAssistCounter};
const MotorParameter::UInt::Readable MotorParameter::REACTIVITY_AUVEL_CACHE{MotorParam::FilterFactorMode1Cache};
const MotorParameter::UInt::Readable MotorParameter::REACTIVITY_MERREN_CACHE{MotorParam::FilterFactorMode2Cache};
const MotorParameter::UInt::Readable MotorParameter::REACTIVITY_BRAXO_CACHE{MotorParam::FilterFactorMode3Cache};
const MotorParameter::UInt::Readable MotorParameter::RAMP_UP_AUVEL_CACHE{MotorParam::ReactivityStartupMode1Cache};
const MotorParameter::UInt::Readable MotorParameter::RAMP_UP_MERREN_CACHE{MotorParam::ReactivityStartupMode2Cache};
const MotorParameter::UInt::Readable MotorParameter::RAMP_UP_BRAXO_CACHE{MotorParam::ReactivityStartupMode3Cache};
const MotorParameter::UInt::Readable MotorParameter::SUPPORT_RELATION_WATT_AUVEL_CACHE{
    MotorParam::SupportRelationWattsMode1Cache};
const MotorParameter::UInt::Readable MotorParameter::SUPPORT_RELATION_WATT_MERREN_CACHE{
    MotorParam::SupportRelationWattsMode2Cache};
const MotorParameter::UInt::Readable MotorParameter::SUPPORT_RELATION_WATT_BRAXO_CACHE{
    MotorParam::SupportRelationWattsMode3Cache};
const MotorParameter::UInt::Readable MotorParameter::MAX_POWER_AUVEL_CACHE{MotorParam::MaxWattMode1Cache};
const MotorParameter::UInt::Readable MotorParameter::MAX_POWER_MERREN_CACHE{MotorParam::MaxWattMode2Cache};
const MotorParameter::UInt::Readable MotorParameter::MAX_POWER_BRAXO_CACHE{MotorParam::MaxWattMode3Cache};
const MotorParameter::UInt::ReadableWritable MotorParameter::PRODUCTION_FACILITY{MotorParam::PrdFac};
const MotorParameter::UInt::ReadableWritable MotorParameter::WHEEL_CIRCUMFERENCE{MotorParam::WheelCircumference};
const MotorParameter::UInt::ReadableWritable MotorParameter::HARDWARE_VERSION{MotorParam::MotorHWVer};
const MotorParameter::UInt::ReadableWritable MotorParameter::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT{
    MotorParam::WheelCircumferenceMaxAdj};
const MotorParameter::UInt::ReadableWritable MotorParameter::WHEEL_CIRCUMFERENCE_OEM{MotorParam::WheelCircumferenceOEM};
const MotorParameter::UInt::ReadableWritable MotorParameter::MAX_MOTOR_RPM_NO_SPEED_SENSOR{
    MotorParam::MaxMotorRPMNoSpeedSensor};
const MotorParameter::UInt::ReadableWritable MotorParameter::BIKE_PRODUCTION_FACILITY{MotorParam::BikeProdFacility};
const MotorParameter::UInt::ReadableWritable MotorParameter::REACTIVITY_AUVEL{MotorParam::FilterFactorMode1};
const MotorParameter::UInt::ReadableWritable MotorParameter::GANTREL_VAR_1{MotorParam::GantrelVar1};
const MotorParameter::UInt::ReadableWritable MotorParameter::RAMP_UP_AUVEL{MotorParam::ReactivityStartupMode1};
const MotorParameter::UInt::ReadableWritable MotorParameter::SUPPORT_RELATION_AUVEL{MotorParam::SupportRefTorqueMode1};
const MotorParameter::UInt::ReadableWritable MotorParameter::SUPPORT_RELATION_WATT_AUVEL{
    MotorParam::SupportRelationWattsMode1};
const MotorParameter::UInt::ReadableWritable MotorParameter::MAX_POWER_AUVEL{MotorParam::MaxWattMode1};
const MotorParameter::UInt::ReadableWritable MotorParameter::IDLE_TORQUE_DELAY_AUVEL{MotorParam::IdleTorqueDelayMode1};
const MotorParameter::UInt::ReadableWritable MotorParameter::REACTIVITY_MERREN{MotorParam::FilterFactorMode2};
const MotorParameter::UInt::ReadableWritable MotorParameter::GANTREL_VAR_2{MotorParam::GantrelVar2};
const MotorParameter::UInt::ReadableWritable MotorParameter::RAMP_UP_MERREN{MotorParam::ReactivityStartupMode2};
const MotorParameter::UInt::ReadableWritable MotorParameter::SUPPORT_RELATION_MERREN{MotorParam::SupportRefTorqueMode2};
const MotorParameter::UInt::ReadableWritable MotorParameter::SUPPORT_RELATION_WATT_MERREN{
    MotorParam::SupportRelationWattsMode2};
const MotorParameter::UInt::ReadableWritable MotorParameter::MAX_POWER_MERREN{MotorParam::MaxWattMode2};
const MotorParameter::UInt::ReadableWritable MotorParameter::IDLE_TORQUE_DELAY_MERREN{MotorParam::IdleTorqueDelayMode2};
const MotorParameter::UInt::ReadableWritable MotorParameter::REACTIVITY_BRAXO{MotorParam::FilterFactorMode3};
const MotorParameter::UInt::ReadableWritable MotorParameter::GANTREL_VAR_3{MotorParam::GantrelVar3};
const MotorParameter::UInt::ReadableWritable MotorParameter::RAMP_UP_BRAXO{MotorParam::ReactivityStartupMode3};
const MotorParameter::UInt::ReadableWritable MotorParameter::SUPPORT_RELATION_BRAXO{MotorParam::SupportRefTorqueMode3};
const MotorParameter::UInt::ReadableWritable MotorParameter::SUPPORT_RELATION_WATT_BRAXO{
    MotorParam::SupportRelationWattsMode3};
const MotorParameter::UInt::ReadableWritable MotorParameter::MAX_POWER_BRAXO{MotorParam::MaxWattMode3};
const MotorParameter::UInt::ReadableWritable MotorParameter::IDLE_TORQUE_DELAY_BRAXO{MotorParam::IdleTorqueDelayMode3};
const MotorParameter::UInt::ReadableWritable MotorParameter::STARTUP_TORQUE{MotorParam::StartupTorque};
const MotorParameter::UInt::ReadableWritable MotorParameter::RESTART_TORQUE{MotorParam::RestartTorque};
const MotorParameter::UInt::ReadableWritable MotorParameter::IDLE_TORQUE{MotorParam::IdleTorque};
const MotorParameter::UInt::ReadableWritable MotorParameter::IDLE_TORQUE_FILTER_MULTIPLIER{
    MotorParam::IdleTorqueFilterMult};
const MotorParameter::UInt::ReadableWritable MotorParameter::IDLE_TORQUE_FILTER_TIMEOUT{
    MotorParam::IdleTorqueFilterTimeout};
const MotorParameter::UInt::ReadableWritable MotorParameter::IDLE_TORQUE_FILTER_USER_THRESHOLD{
    MotorParam::IdleTorqueFilterUserThr};
const MotorParameter::UInt::ReadableWritable MotorParameter::MOSFET_TYPE{MotorParam::MosfetType};
const MotorParameter::UInt::ReadableWritable MotorParameter::CAN_DEBUG_1_EN{MotorParam::CANDebug1En};
const MotorParameter::UInt::ReadableWritable MotorParameter::FIELD_WEAKENING_RPM_COMMAND_MODE{
    MotorParam::FwkPresetRPMCommand};
const MotorParameter::UInt::ReadableWritable MotorParameter::CASSETTE_MIN_GEAR{MotorParam::CassetteMinGear};
const MotorParameter::UInt::ReadableWritable MotorParameter::CASSETTE_MAX_GEAR{MotorParam::CassetteMaxGear};
const MotorParameter::UInt::ReadableWritable MotorParameter::CHAIN_RING_MIN_GEAR{MotorParam::ChainringMinGear};
const MotorParameter::UInt::ReadableWritable MotorParameter::CHAIN_RING_MAX_GEAR{MotorParam::ChainringMaxGear};
const MotorParameter::Bool::ReadableWritable MotorParameter::ENABLE_DIGITAL_LOCK{MotorParam::EnDigLock};
const MotorParameter::Bool::ReadableWritable MotorParameter::SET_DIGITAL_LOCK{MotorParam::SetDigLock};
const MotorParameter::Bool::ReadableWritable MotorParameter::ENABLE_IOT{MotorParam::EnIOT};
const MotorParameter::Bool::ReadableWritable MotorParameter::ENABLE_GEAR_SENSOR{MotorParam::EnGearSensor};
const MotorParameter::Bool::ReadableWritable MotorParameter::LIGHT_INSTALLED{MotorParam::LightInstalled};
const MotorParameter::Bool::ReadableWritable MotorParameter::BATTERY_INSTALLED{MotorParam::BatteryInstalled};
const MotorParameter::Bool::ReadableWritable MotorParameter::LIGHT_DEFAULT_ON{MotorParam::LightDefaultOn};
const MotorParameter::Bool::ReadableWritable MotorParameter::ENABLE_OVERRUN{MotorParam::EnableOverrun};
const MotorParameter::SDouble::ReadableWritable MotorParameter::EOL_AVG_TORQUE{MotorParam::EOLAvgTorque, 10.0};
const MotorParameter::SDouble::ReadableWritable MotorParameter::EOL_MIN_TORQUE{MotorParam::EOLLowestTorque, 10.0};
const MotorParameter::SDouble::ReadableWritable MotorParameter::EOL_MAX_TORQUE{MotorParam::EOLPeakTorque, 10.0};
const MotorParameter::SDouble::ReadableWritable MotorParameter::OEM_EOL_AVG_TORQUE{MotorParam::OEM_EOLAvgTorque, 10.0};
const MotorParameter::SDouble::ReadableWritable MotorParameter::OEM_EOL_MIN_TORQUE{MotorParam::OEM_EOLLowestTorque, 10.0};
const MotorParameter::SDouble::ReadableWritable MotorParameter::OEM_EOL_MAX_TORQUE{MotorParam::OEM_EOLPeakTorque, 10.0};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_1{MotorParam::BhDebugVar1};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_2{MotorParam::BhDebugVar2};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_3{MotorParam::BhDebugVar3};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_4{MotorParam::BhDebugVar4};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_5{MotorParam::BhDebugVar5};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_6{MotorParam::BhDebugVar6};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_7{MotorParam::BhDebugVar7};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_8{MotorParam::BhDebugVar8};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_9{MotorParam::BhDebugVar9};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_10{MotorParam::BhDebugVar10};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_11{MotorParam::BhDebugVar11};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_12{MotorParam::BhDebugVar12};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_13{MotorParam::BhDebugVar13};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_14{MotorParam::BhDebugVar14};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_15{MotorParam::BhDebugVar15};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_16{MotorParam::BhDebugVar16};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_17{MotorParam::BhDebugVar17};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_18{MotorParam::BhDebugVar18};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_19{MotorParam::BhDebugVar19};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_20{MotorParam::BhDebugVar20};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_21{MotorParam::BhDebugVar21};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_22{MotorParam::BhDebugVar22};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_23{MotorParam::BhDebugVar23};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_24{MotorParam::BhDebugVar24};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_25{MotorParam::BhDebugVar25};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_26{MotorParam::BhDebugVar26};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_27{MotorParam::BhDebugVar27};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_28{MotorParam::BhDebugVar28};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_29{MotorParam::BhDebugVar29};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_30{MotorParam::BhDebugVar30};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_31{MotorParam::BhDebugVar31};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_32{MotorParam::BhDebugVar32};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_33{MotorParam::BhDebugVar33};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_34{MotorParam::BhDebugVar34};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_35{MotorParam::BhDebugVar35};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_36{MotorParam::BhDebugVar36};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_37{MotorParam::BhDebugVar37};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_38{MotorParam::BhDebugVar38};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_39{MotorParam::BhDebugVar39};
const MotorParameter::Short::ReadableWritable MotorParameter::BEHAVIOR_DEBUG_VARIABLE_40{MotorParam::BhDebugVar40};
const MotorParameter::UDouble::ReadableWritable MotorParameter::MOTOR_TORQUE_CONSTANT{MotorParam::MotorTorqueConstant,
                                                                                      1000.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::BIKE_MAX_SPEED{MotorParam::BikeMaxSpeed, 100.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::BIKE_MAX_SPEED_OEM{MotorParam::BikeMaxSpeedOEM, 100.0};
const MotorParameter::UDouble::Readable MotorParameter::GEAR_PLAY_DEGREE{MotorParam::GearPlayMilDegree, 1000.0};
const MotorParameter::UDouble::Readable MotorParameter::GEAR_PLAY_DEGREE_LOAD{MotorParam::GearPlayMilDegLoad, 1000.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::ODOMETER{MotorParam::OdometerLSB,
                                                                         MotorParam::OdometerMSB, 10.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::BIKE_MAX_GEAR_RATIO{MotorParam::BikeMaxGearRatio, 1000.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::BIKE_MIN_GEAR_RATIO{MotorParam::BikeMinGearRatio, 1000.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::HUB_MIN_GEAR_RATIO{MotorParam::HubMinGearRatio, 1000.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::HUB_MAX_GEAR_RATIO{MotorParam::HubMaxGearRatio, 1000.0};
const MotorParameter::UDouble::ReadableWritable MotorParameter::AVERAGE_LIGHT_POWER{MotorParam::AverageLightPower, 10.0};
const MotorParameter::ULong::ReadableWritable MotorParameter::OEM_SERIAL_NUMBER{MotorParam::OEMSerialNumberLSB,
                                                                                MotorParam::OEMSerialNumberMSB};
const MotorParameter::ULong::Readable MotorParameter::FW_VERSION{MotorParam::FWVersionLSB, MotorParam::FWVersionMSB};
const MotorParameter::ULong::Readable MotorParameter::BL_FW_VERSION{MotorParam::BLVersionLSB, MotorParam::BLVersionMSB};
const MotorParameter::UnixDate::ReadableWritable MotorParameter::PRODUCTION_DATE{MotorParam::PrdDateLSB,
                                                                                 MotorParam::PrdDateMSB};
const MotorParameter::UnixDate::ReadableWritable MotorParameter::BIKE_PRODUCTION_DATE{MotorParam::BikePrdDateLSB,
                                                                                      MotorParam::BikePrdDateMSB};
const MotorParameter::QorSN::ReadableWritable MotorParameter::SERIAL_NUMBER{
    MotorParam::SerNumLSB, MotorParam::SerNumMSB, MotorParam::SNDatePlaceArticleLSB, MotorParam::SNDatePlaceArticleMSB};
const MotorParameter::Text::ReadableWritable MotorParameter::BIKE_SN{
    &MotorParam::BikeSN0,  &MotorParam::BikeSN1,  &MotorParam::BikeSN2,  &MotorParam::BikeSN3,
    &MotorParam::BikeSN4,  &MotorParam::BikeSN5,  &MotorParam::BikeSN6,  &MotorParam::BikeSN7,
    &MotorParam::BikeSN8,  &MotorParam::BikeSN9,  &MotorParam::BikeSN10, &MotorParam::BikeSN11,
    &MotorParam::BikeSN12, &MotorParam::BikeSN13, &MotorParam::BikeSN14, &MotorParam::BikeSN15};
const MotorParameter::Text::ReadableWritable MotorParameter::BIKE_KEY_SN{
    &MotorParam::BikeKeySN0, &MotorParam::BikeKeySN1, &MotorParam::BikeKeySN2, &MotorParam::BikeKeySN3};
const MotorParameter::Text::ReadableWritable MotorParameter::BIKE_NAME{
    &MotorParam::BikeName0,  &MotorParam::BikeName1,  &MotorParam::BikeName2,  &MotorParam::BikeName3,
    &MotorParam::BikeName4,  &MotorParam::BikeName5,  &MotorParam::BikeName6,  &MotorParam::BikeName7,
    &MotorParam::BikeName8,  &MotorParam::BikeName9,  &MotorParam::BikeName10, &MotorParam::BikeName11,
    &MotorParam::BikeName12, &MotorParam::BikeName13, &MotorParam::BikeName14};
const MotorParameter::Uuid::ReadableWritable MotorParameter::PROFILE_UUID{
    &MotorParam::ProfileUUID1, &MotorParam::ProfileUUID2, &MotorParam::ProfileUUID3, &MotorParam::ProfileUUID4,
    &MotorParam::ProfileUUID5, &MotorParam::ProfileUUID6, &MotorParam::ProfileUUID7, &MotorParam::ProfileUUID8};
const MotorParameter::Uuid::Readable MotorParameter::PROFILE_UUID_CACHE{
    &MotorParam::ProfileUUID1Cache, &MotorParam::ProfileUUID2Cache, &MotorParam::ProfileUUID3Cache,
    &MotorParam::ProfileUUID4Cache, &MotorParam::ProfileUUID5Cache, &MotorParam::ProfileUUID6Cache,
    &MotorParam::ProfileUUID7Cache, &MotorParam::ProfileUUID8Cache};
const MotorParameter::LightEnum::Writable MotorParameter::LIGHT_STATE{MotorParam::LightState, lightFunctions()};
const MotorParameter::HubEnum::ReadableWritable MotorParameter::HUB_TYPE{MotorParam::HubType, hubFunctions()};
const MotorParameter::TypeEnum::Readable MotorParameter::DEVICE_TYPE{MotorParam::DeviceType, typeFunctions()};

std::span<const MotorParameter::Entry> MotorParameter::entries()
{
    static const std::array<Entry, 145> all{{
        {"RESET", &MotorParameter::RESET},
        {"GO2BL", &MotorParameter::GO2BL},
        {"SELF_TEST_START", &MotorParameter::SELF_TEST_START},
        {"HIGH_VOLTAGE_ENABLE", &MotorParameter::HIGH_VOLTAGE_ENABLE},
        {"RESTART_BIKE", &MotorParameter::RESTART_BIKE},
        {"DELETE_CONFIG_FLASH", &MotorParameter::DELETE_CONFIG_FLASH},
        {"ACTIVATE_NITRO_MODE", &MotorParameter::ACTIVATE_NITRO_MODE},
        {"START_GEAR_PLAY", &MotorParameter::START_GEAR_PLAY},
        {"PUSH_PROFILE_CACHE", &MotorParameter::PUSH_PROFILE_CACHE},
        {"PULL_PROFILE_CACHE", &MotorParameter::PULL_PROFILE_CACHE},
        {"SET_BIKE_STATE", &MotorParameter::SET_BIKE_STATE},
        {"SUPPORT_MODE", &MotorParameter::SUPPORT_MODE},
        {"WALK_ASSIST_COUNTER", &MotorParameter::WALK_ASSIST_COUNTER},
        {"REACTIVITY_AUVEL_CACHE", &MotorParameter::REACTIVITY_AUVEL_CACHE},
        {"REACTIVITY_MERREN_CACHE", &MotorParameter::REACTIVITY_MERREN_CACHE},
        {"REACTIVITY_BRAXO_CACHE", &MotorParameter::REACTIVITY_BRAXO_CACHE},
        {"RAMP_UP_AUVEL_CACHE", &MotorParameter::RAMP_UP_AUVEL_CACHE},
        {"RAMP_UP_MERREN_CACHE", &MotorParameter::RAMP_UP_MERREN_CACHE},
        {"RAMP_UP_BRAXO_CACHE", &MotorParameter::RAMP_UP_BRAXO_CACHE},
        {"SUPPORT_RELATION_WATT_AUVEL_CACHE", &MotorParameter::SUPPORT_RELATION_WATT_AUVEL_CACHE},
        {"SUPPORT_RELATION_WATT_MERREN_CACHE", &MotorParameter::SUPPORT_RELATION_WATT_MERREN_CACHE},
        {"SUPPORT_RELATION_WATT_BRAXO_CACHE", &MotorParameter::SUPPORT_RELATION_WATT_BRAXO_CACHE},
        {"MAX_POWER_AUVEL_CACHE", &MotorParameter::MAX_POWER_AUVEL_CACHE},
        {"MAX_POWER_MERREN_CACHE", &MotorParameter::MAX_POWER_MERREN_CACHE},
        {"MAX_POWER_BRAXO_CACHE", &MotorParameter::MAX_POWER_BRAXO_CACHE},
        {"PRODUCTION_FACILITY", &MotorParameter::PRODUCTION_FACILITY},
        {"WHEEL_CIRCUMFERENCE", &MotorParameter::WHEEL_CIRCUMFERENCE},
        {"HARDWARE_VERSION", &MotorParameter::HARDWARE_VERSION},
        {"WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT", &MotorParameter::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT},
        {"WHEEL_CIRCUMFERENCE_OEM", &MotorParameter::WHEEL_CIRCUMFERENCE_OEM},
        {"MAX_MOTOR_RPM_NO_SPEED_SENSOR", &MotorParameter::MAX_MOTOR_RPM_NO_SPEED_SENSOR},
        {"BIKE_PRODUCTION_FACILITY", &MotorParameter::BIKE_PRODUCTION_FACILITY},
        {"REACTIVITY_AUVEL", &MotorParameter::REACTIVITY_AUVEL},
        {"GANTREL_VAR_1", &MotorParameter::GANTREL_VAR_1},
        {"RAMP_UP_AUVEL", &MotorParameter::RAMP_UP_AUVEL},
        {"SUPPORT_RELATION_AUVEL", &MotorParameter::SUPPORT_RELATION_AUVEL},
        {"SUPPORT_RELATION_WATT_AUVEL", &MotorParameter::SUPPORT_RELATION_WATT_AUVEL},
        {"MAX_POWER_AUVEL", &MotorParameter::MAX_POWER_AUVEL},
        {"IDLE_TORQUE_DELAY_AUVEL", &MotorParameter::IDLE_TORQUE_DELAY_AUVEL},
        {"REACTIVITY_MERREN", &MotorParameter::REACTIVITY_MERREN},
        {"GANTREL_VAR_2", &MotorParameter::GANTREL_VAR_2},
        {"RAMP_UP_MERREN", &MotorParameter::RAMP_UP_MERREN},
        {"SUPPORT_RELATION_MERREN", &MotorParameter::SUPPORT_RELATION_MERREN},
        {"SUPPORT_RELATION_WATT_MERREN", &MotorParameter::SUPPORT_RELATION_WATT_MERREN},
        {"MAX_POWER_MERREN", &MotorParameter::MAX_POWER_MERREN},
        {"IDLE_TORQUE_DELAY_MERREN", &MotorParameter::IDLE_TORQUE_DELAY_MERREN},
        {"REACTIVITY_BRAXO", &MotorParameter::REACTIVITY_BRAXO},
        {"GANTREL_VAR_3", &MotorParameter::GANTREL_VAR_3},
        {"RAMP_UP_BRAXO", &MotorParameter::RAMP_UP_BRAXO},
        {"SUPPORT_RELATION_BRAXO", &MotorParameter::SUPPORT_RELATION_BRAXO},
        {"SUPPORT_RELATION_WATT_BRAXO", &MotorParameter::SUPPORT_RELATION_WATT_BRAXO},
        {"MAX_POWER_BRAXO", &MotorParameter::MAX_POWER_BRAXO},
        {"IDLE_TORQUE_DELAY_BRAXO", &MotorParameter::IDLE_TORQUE_DELAY_BRAXO},
        {"STARTUP_TORQUE", &MotorParameter::STARTUP_TORQUE},
        {"RESTART_TORQUE", &MotorParameter::RESTART_TORQUE},
        {"IDLE_TORQUE", &MotorParameter::IDLE_TORQUE},
        {"IDLE_TORQUE_FILTER_MULTIPLIER", &MotorParameter::IDLE_TORQUE_FILTER_MULTIPLIER},
        {"IDLE_TORQUE_FILTER_TIMEOUT", &MotorParameter::IDLE_TORQUE_FILTER_TIMEOUT},
        {"IDLE_TORQUE_FILTER_USER_THRESHOLD", &MotorParameter::IDLE_TORQUE_FILTER_USER_THRESHOLD},
        {"MOSFET_TYPE", &MotorParameter::MOSFET_TYPE},
        {"CAN_DEBUG_1_EN", &MotorParameter::CAN_DEBUG_1_EN},
        {"FIELD_WEAKENING_RPM_COMMAND_MODE", &MotorParameter::FIELD_WEAKENING_RPM_COMMAND_MODE},
        {"CASSETTE_MIN_GEAR", &MotorParameter::CASSETTE_MIN_GEAR},
        {"CASSETTE_MAX_GEAR", &MotorParameter::CASSETTE_MAX_GEAR},
        {"CHAIN_RING_MIN_GEAR", &MotorParameter::CHAIN_RING_MIN_GEAR},
        {"CHAIN_RING_MAX_GEAR", &MotorParameter::CHAIN_RING_MAX_GEAR},
        {"ENABLE_DIGITAL_LOCK", &MotorParameter::ENABLE_DIGITAL_LOCK},
        {"SET_DIGITAL_LOCK", &MotorParameter::SET_DIGITAL_LOCK},
        {"ENABLE_IOT", &MotorParameter::ENABLE_IOT},
        {"ENABLE_GEAR_SENSOR", &MotorParameter::ENABLE_GEAR_SENSOR},
        {"LIGHT_INSTALLED", &MotorParameter::LIGHT_INSTALLED},
        {"BATTERY_INSTALLED", &MotorParameter::BATTERY_INSTALLED},
        {"LIGHT_DEFAULT_ON", &MotorParameter::LIGHT_DEFAULT_ON},
        {"ENABLE_OVERRUN", &MotorParameter::ENABLE_OVERRUN},
        {"EOL_AVG_TORQUE", &MotorParameter::EOL_AVG_TORQUE},
        {"EOL_MIN_TORQUE", &MotorParameter::EOL_MIN_TORQUE},
        {"EOL_MAX_TORQUE", &MotorParameter::EOL_MAX_TORQUE},
        {"OEM_EOL_AVG_TORQUE", &MotorParameter::OEM_EOL_AVG_TORQUE},
        {"OEM_EOL_MIN_TORQUE", &MotorParameter::OEM_EOL_MIN_TORQUE},
        {"OEM_EOL_MAX_TORQUE", &MotorParameter::OEM_EOL_MAX_TORQUE},
        {"BEHAVIOR_DEBUG_VARIABLE_1", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_1},
        {"BEHAVIOR_DEBUG_VARIABLE_2", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_2},
        {"BEHAVIOR_DEBUG_VARIABLE_3", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_3},
        {"BEHAVIOR_DEBUG_VARIABLE_4", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_4},
        {"BEHAVIOR_DEBUG_VARIABLE_5", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_5},
        {"BEHAVIOR_DEBUG_VARIABLE_6", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_6},
        {"BEHAVIOR_DEBUG_VARIABLE_7", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_7},
        {"BEHAVIOR_DEBUG_VARIABLE_8", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_8},
        {"BEHAVIOR_DEBUG_VARIABLE_9", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_9},
        {"BEHAVIOR_DEBUG_VARIABLE_10", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_10},
        {"BEHAVIOR_DEBUG_VARIABLE_11", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_11},
        {"BEHAVIOR_DEBUG_VARIABLE_12", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_12},
        {"BEHAVIOR_DEBUG_VARIABLE_13", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_13},
        {"BEHAVIOR_DEBUG_VARIABLE_14", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_14},
        {"BEHAVIOR_DEBUG_VARIABLE_15", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_15},
        {"BEHAVIOR_DEBUG_VARIABLE_16", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_16},
        {"BEHAVIOR_DEBUG_VARIABLE_17", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_17},
        {"BEHAVIOR_DEBUG_VARIABLE_18", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_18},
        {"BEHAVIOR_DEBUG_VARIABLE_19", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_19},
        {"BEHAVIOR_DEBUG_VARIABLE_20", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_20},
        {"BEHAVIOR_DEBUG_VARIABLE_21", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_21},
        {"BEHAVIOR_DEBUG_VARIABLE_22", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_22},
        {"BEHAVIOR_DEBUG_VARIABLE_23", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_23},
        {"BEHAVIOR_DEBUG_VARIABLE_24", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_24},
        {"BEHAVIOR_DEBUG_VARIABLE_25", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_25},
        {"BEHAVIOR_DEBUG_VARIABLE_26", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_26},
        {"BEHAVIOR_DEBUG_VARIABLE_27", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_27},
        {"BEHAVIOR_DEBUG_VARIABLE_28", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_28},
        {"BEHAVIOR_DEBUG_VARIABLE_29", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_29},
        {"BEHAVIOR_DEBUG_VARIABLE_30", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_30},
        {"BEHAVIOR_DEBUG_VARIABLE_31", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_31},
        {"BEHAVIOR_DEBUG_VARIABLE_32", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_32},
        {"BEHAVIOR_DEBUG_VARIABLE_33", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_33},
        {"BEHAVIOR_DEBUG_VARIABLE_34", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_34},
        {"BEHAVIOR_DEBUG_VARIABLE_35", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_35},
        {"BEHAVIOR_DEBUG_VARIABLE_36", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_36},
        {"BEHAVIOR_DEBUG_VARIABLE_37", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_37},
        {"BEHAVIOR_DEBUG_VARIABLE_38", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_38},
        {"BEHAVIOR_DEBUG_VARIABLE_39", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_39},
        {"BEHAVIOR_DEBUG_VARIABLE_40", &MotorParameter::BEHAVIOR_DEBUG_VARIABLE_40},
        {"MOTOR_TORQUE_CONSTANT", &MotorParameter::MOTOR_TORQUE_CONSTANT},
        {"BIKE_MAX_SPEED", &MotorParameter::BIKE_MAX_SPEED},
        {"BIKE_MAX_SPEED_OEM", &MotorParameter::BIKE_MAX_SPEED_OEM},
        {"GEAR_PLAY_DEGREE", &MotorParameter::GEAR_PLAY_DEGREE},
        {"GEAR_PLAY_DEGREE_LOAD", &MotorParameter::GEAR_PLAY_DEGREE_LOAD},
        {"ODOMETER", &MotorParameter::ODOMETER},
        {"BIKE_MAX_GEAR_RATIO", &MotorParameter::BIKE_MAX_GEAR_RATIO},
        {"BIKE_MIN_GEAR_RATIO", &MotorParameter::BIKE_MIN_GEAR_RATIO},
        {"HUB_MIN_GEAR_RATIO", &MotorParameter::HUB_MIN_GEAR_RATIO},
        {"HUB_MAX_GEAR_RATIO", &MotorParameter::HUB_MAX_GEAR_RATIO},
        {"AVERAGE_LIGHT_POWER", &MotorParameter::AVERAGE_LIGHT_POWER},
        {"OEM_SERIAL_NUMBER", &MotorParameter::OEM_SERIAL_NUMBER},
        {"FW_VERSION", &MotorParameter::FW_VERSION},
        {"BL_FW_VERSION", &MotorParameter::BL_FW_VERSION},
        {"PRODUCTION_DATE", &MotorParameter::PRODUCTION_DATE},
        {"BIKE_PRODUCTION_DATE", &MotorParameter::BIKE_PRODUCTION_DATE},
        {"SERIAL_NUMBER", &MotorParameter::SERIAL_NUMBER},
        {"BIKE_SN", &MotorParameter::BIKE_SN},
        {"BIKE_KEY_SN", &MotorParameter::BIKE_KEY_SN},
        {"BIKE_NAME", &MotorParameter::BIKE_NAME},
        {"PROFILE_UUID", &MotorParameter::PROFILE_UUID},
        {"PROFILE_UUID_CACHE", &MotorParameter::PROFILE_UUID_CACHE},
        {"LIGHT_STATE", &MotorParameter::LIGHT_STATE},
        {"HUB_TYPE", &MotorParameter::HUB_TYPE},
        {"DEVICE_TYPE", &MotorParameter::DEVICE_TYPE},
    }};
    return all;
}

const ::gantrel::quorra::parameters::Parameter *MotorParameter::byName(std::string_view name)
{
    return Entry::find(entries(), name);
}

} // namespace gantrel::quorra::motor::parameters
