#include "quorra/display/parameters/DisplayParameter.h"

#include "quorra/QuorraError.h"
#include "quorra/display/parameters/DisplayParam.h"

#include <array>
#include <vector>

namespace gantrel::quorra::display::parameters {

namespace {

using ::gantrel::quorra::parameters::PieceValues;
using ::gantrel::quorra::parameters::Value;
using ::gantrel::quorra::parameters::impl::EnumParameter;
using ControlType = Display::ControlType;
using ControlMapping = Display::ControlMapping;
using P = DisplayParam;

EnumParameter<ModuleType>::Functions typeFunctions()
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

// NA has no code the display knows (its id -1 would go out as 0xFFFF): refused.
EnumParameter<ControlType>::Functions controlTypeFunctions()
{
    return {[](int code) { return Display::ControlTypes::fromCode(code); },
            [](ControlType t) {
                if (t == ControlType::NA)
                    throw ParameterValueError("CONTROL_TYPE: N/A cannot be written");
                return static_cast<int>(Display::ControlTypes::id(t));
            },
            [] {
                return std::vector<ControlType>(Display::ControlTypes::Values.begin(),
                                                Display::ControlTypes::Values.end());
            },
            [](const QString &text) -> std::optional<ControlType> { return Display::ControlTypes::of(text); }};
}

EnumParameter<ControlMapping>::Functions controlMappingFunctions()
{
    return {[](int code) { return Display::ControlMappings::of(static_cast<std::int32_t>(code)); },
            [](ControlMapping m) {
                if (m == ControlMapping::NA)
                    throw ParameterValueError("CONTROL_MAPPING: N/A cannot be written");
                return static_cast<int>(Display::ControlMappings::id(m));
            },
            [] {
                return std::vector<ControlMapping>(Display::ControlMappings::Values.begin(),
                                                   Display::ControlMappings::Values.end());
            },
            [](const QString &text) -> std::optional<ControlMapping> {
                return Display::ControlMappings::of(std::optional<QString>(text));
            }};
}

} // namespace

PieceValues DisplayParameter::LedTestParameter::encode(const Value &) const
{
    throw ParameterTypeError("LedTest: takes an array of two integers");
}

PieceValues DisplayParameter::LedTestParameter::encode(std::span<const std::int64_t> values) const
{
    if (values.size() < 2)
        throw InvalidArgumentError("LedTest: two integers needed");
    return {static_cast<std::int32_t>(values[0] & 0xFF), static_cast<std::int32_t>(values[1] & 0xFF)};
}

const DisplayParameter::Void::Executable DisplayParameter::RESET{P::Restart};
const DisplayParameter::Void::Executable DisplayParameter::GO2BL{P::Go2BL};
const DisplayParameter::QorSN::ReadableWritable DisplayParameter::SERIAL_NUMBER{
    P::SerNumLSB, P::SerNumMSB, P::SNDatePlaceArticleLSB, P::SNDatePlaceArticleMSB};
const DisplayParameter::UnixDate::ReadableWritable DisplayParameter::PRODUCTION_DATE{P::PrdDateLSB, P::PrdDateMSB};
const DisplayParameter::Float::ReadableWritable DisplayParameter::WINDOW_FACTOR{P::WindFactLSB, P::WindFactMSB};
const DisplayParameter::UInt::ReadableWritable DisplayParameter::PRODUCTION_FACILITY{P::PrdFac};
const DisplayParameter::Bool::Executable DisplayParameter::SET_STATE{P::SetState};
const DisplayParameter::Void::Executable DisplayParameter::SILENT_POWER_ON{P::SilentPowerOn};
const DisplayParameter::ULong::ReadableWritable DisplayParameter::BLE_PASS_KEY{P::BLEPassKeyLSB, P::BLEPassKeyMSB};
const DisplayParameter::ControlTypeEnum::ReadableWritable DisplayParameter::CONTROL_TYPE{P::ControlType,
                                                                                         controlTypeFunctions()};
const DisplayParameter::UInt::ReadableWritable DisplayParameter::HARDWARE_VERSION{P::DispHWVer};
const DisplayParameter::ULong::Readable DisplayParameter::FW_VERSION{P::DispFWVersionLSB, P::DispFWVersionMSB};
const DisplayParameter::TypeEnum::Readable DisplayParameter::DEVICE_TYPE{P::DispDeviceTypeID, typeFunctions()};
const DisplayParameter::UInt::Readable DisplayParameter::BATTERY_HARDWARE_VERSION{P::BattHWVersion};
const DisplayParameter::ULong::Readable DisplayParameter::BATTERY_FW_VERSION{P::BattFWVersionLSB, P::BattFWVersionMSB};
const DisplayParameter::TypeEnum::Readable DisplayParameter::BATTERY_DEVICE_TYPE{P::BattDeviceTypeID, typeFunctions()};
const DisplayParameter::UInt::Readable DisplayParameter::TS_HARDWARE_VERSION{P::TSHWVersion};
const DisplayParameter::ULong::Readable DisplayParameter::TS_FW_VERSION{P::TSFWVersionLSB, P::TSFWVersionMSB};
const DisplayParameter::TypeEnum::Readable DisplayParameter::TS_DEVICE_TYPE{P::TSDeviceTypeID, typeFunctions()};
const DisplayParameter::UInt::Readable DisplayParameter::IOT_HARDWARE_VERSION{P::IOTHWVersion};
const DisplayParameter::ULong::Readable DisplayParameter::IOT_FW_VERSION{P::IOTFWVersionLSB, P::IOTFWVersionMSB};
const DisplayParameter::TypeEnum::Readable DisplayParameter::IOT_DEVICE_TYPE{P::IOTDeviceTypeID, typeFunctions()};
const DisplayParameter::UInt::Readable DisplayParameter::GS_HARDWARE_VERSION{P::GSHWVersion};
const DisplayParameter::ULong::Readable DisplayParameter::GS_FW_VERSION{P::GSFWVersionLSB, P::GSFWVersionMSB};
const DisplayParameter::TypeEnum::Readable DisplayParameter::GS_DEVICE_TYPE{P::GSDeviceTypeID, typeFunctions()};
const DisplayParameter::Digits::ReadableWritable DisplayParameter::PCB_SERIAL_NUMBER{
    &P::DispPcbSerial1, &P::DispPcbSerial2, &P::DispPcbSerial3};
const DisplayParameter::ULong::ReadableWritable DisplayParameter::PCB_ARTICLE_NUMBER{P::DispPcbArticleNumberLSB,
                                                                                     P::DispPcbArticleNumberMSB};
const DisplayParameter::ULong::Readable DisplayParameter::BL_FW_VERSION{P::DispBLVersionLSB, P::DispBLVersionMSB};
const DisplayParameter::ControlMappingEnum::ReadableWritable DisplayParameter::CONTROL_MAPPING{
    P::ControlMapping, controlMappingFunctions()};
const DisplayParameter::UInt::Readable DisplayParameter::ANT_DEVICE_ID{P::ANTDeviceID};
const DisplayParameter::Void::Executable DisplayParameter::EVENT_LOG_ERASE{P::EventLogErase};
const DisplayParameter::LedTestParameter DisplayParameter::LED_TEST{P::LedTest};
const DisplayParameter::UInt::Executable DisplayParameter::ERROR_INJECTION{P::ErrorInjection};

std::span<const DisplayParameter::Entry> DisplayParameter::entries()
{
    using D = DisplayParameter;
    static const std::array<Entry, 33> all{{
        {"RESET", &D::RESET},
        {"GO2BL", &D::GO2BL},
        {"SERIAL_NUMBER", &D::SERIAL_NUMBER},
        {"PRODUCTION_DATE", &D::PRODUCTION_DATE},
        {"WINDOW_FACTOR", &D::WINDOW_FACTOR},
        {"PRODUCTION_FACILITY", &D::PRODUCTION_FACILITY},
        {"SET_STATE", &D::SET_STATE},
        {"SILENT_POWER_ON", &D::SILENT_POWER_ON},
        {"BLE_PASS_KEY", &D::BLE_PASS_KEY},
        {"CONTROL_TYPE", &D::CONTROL_TYPE},
        {"HARDWARE_VERSION", &D::HARDWARE_VERSION},
        {"FW_VERSION", &D::FW_VERSION},
        {"DEVICE_TYPE", &D::DEVICE_TYPE},
        {"BATTERY_HARDWARE_VERSION", &D::BATTERY_HARDWARE_VERSION},
        {"BATTERY_FW_VERSION", &D::BATTERY_FW_VERSION},
        {"BATTERY_DEVICE_TYPE", &D::BATTERY_DEVICE_TYPE},
        {"TS_HARDWARE_VERSION", &D::TS_HARDWARE_VERSION},
        {"TS_FW_VERSION", &D::TS_FW_VERSION},
        {"TS_DEVICE_TYPE", &D::TS_DEVICE_TYPE},
        {"IOT_HARDWARE_VERSION", &D::IOT_HARDWARE_VERSION},
        {"IOT_FW_VERSION", &D::IOT_FW_VERSION},
        {"IOT_DEVICE_TYPE", &D::IOT_DEVICE_TYPE},
        {"GS_HARDWARE_VERSION", &D::GS_HARDWARE_VERSION},
        {"GS_FW_VERSION", &D::GS_FW_VERSION},
        {"GS_DEVICE_TYPE", &D::GS_DEVICE_TYPE},
        {"PCB_SERIAL_NUMBER", &D::PCB_SERIAL_NUMBER},
        {"PCB_ARTICLE_NUMBER", &D::PCB_ARTICLE_NUMBER},
        {"BL_FW_VERSION", &D::BL_FW_VERSION},
        {"CONTROL_MAPPING", &D::CONTROL_MAPPING},
        {"ANT_DEVICE_ID", &D::ANT_DEVICE_ID},
        {"EVENT_LOG_ERASE", &D::EVENT_LOG_ERASE},
        {"LED_TEST", &D::LED_TEST},
        {"ERROR_INJECTION", &D::ERROR_INJECTION},
    }};
    return all;
}

const ::gantrel::quorra::parameters::Parameter *DisplayParameter::byName(std::string_view name)
{
    return Entry::find(entries(), name);
}

} // namespace gantrel::quorra::display::parameters
