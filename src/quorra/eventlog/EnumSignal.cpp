/*
 * Maps one logged byte to a named constant for nine enumerations whose tables differ in shape.
 * EnumSignal::parse() sends the unpacked byte through the decode pointer of its kTable row, and
 * allValues() calls the choices pointer of the same row. A decode function first gets an
 * enumerator from the owning module's lookup, then builds a SignalConstant from it. The choice
 * functions use the same helpers, so a decoded value and its listed choice carry equal numbers and
 * names.
 */
#include "quorra/eventlog/EnumSignal.h"

#include "quorra/battery/BatteryOpMode.h"
#include "quorra/display/ALSModuleError.h"
#include "quorra/display/Display.h"
#include "quorra/display/SensorManufacturer.h"
#include "quorra/display/SensorPart.h"
#include "quorra/display/USBStatus.h"
#include "quorra/motor/LightStatus.h"
#include "quorra/motor/MotorMachineState.h"
#include "quorra/motor/SupportMode.h"

#include <array>
#include <vector>

namespace gantrel::quorra::eventlog {

namespace {

// The remote types by constant name, in Display::ControlType's order (NA first); the display
// module names them by their display texts only.
constexpr std::string_view kControlTypeName = "ControlType";
// Indexed by the enumerator's number. The assertion below catches a changed count, but not two
// swapped names.
constexpr std::array<std::string_view, 6> kControlTypeNames{"NA", "RING", "ROAD", "RING_DIGITAL", "MODE", "ROAD_NEW"};
static_assert(display::Display::ControlTypes::Values.size() == kControlTypeNames.size());

SignalConstant controlType(display::Display::ControlType type)
{
    // The enumerator's position is both array index and stored number, so RING gives 1; the logged
    // code itself is not kept.
    const auto i = static_cast<std::size_t>(type);
    return {kControlTypeName, static_cast<std::int32_t>(i), kControlTypeNames[i]};
}

SignalConstant decodeControlType(std::int32_t code)
{
    return controlType(display::Display::ControlTypes::fromCode(code));
}

std::span<const SignalConstant> controlTypeChoices()
{
    // Built on the first call and kept until the program ends, so the returned span stays valid;
    // initialising a function-local static is thread-safe.
    static const std::vector<SignalConstant> choices = [] {
        std::vector<SignalConstant> out;
        for (display::Display::ControlType type : display::Display::ControlTypes::Values)
            if (type != display::Display::ControlType::NA)
                out.push_back(controlType(type));
        return out;
    }();
    return choices;
}

// The display's code tables: rows in declaration order with NA first, and a lookup that gives
// NA for unknown codes.
constexpr std::string_view kUsbStatus = "USBStatus";
constexpr std::string_view kAlsModuleError = "ALSModuleError";
constexpr std::string_view kSensorManufacturer = "SensorManufacturer";
constexpr std::string_view kSensorPart = "SensorPart";

// Rows and Name are template parameters so that the decode and choice functions below become plain
// functions whose addresses fit EnumMapper and Choices, which leave no room for extra arguments.
// Name is bound by reference, as a std::string_view cannot portably be a template value.
template <const auto &Rows, const std::string_view &Name>
SignalConstant rowConstant(std::size_t i)
{
    return {Name, static_cast<std::int32_t>(i), Rows[i].name};
}

template <const auto &Rows, auto Lookup, const std::string_view &Name>
SignalConstant decodeRows(std::int32_t code)
{
    // The enumerator found by Lookup becomes a row index, so enumerators must count from 0 in row
    // order; otherwise a code appears under another row's name.
    return rowConstant<Rows, Name>(static_cast<std::size_t>(Lookup(code)));
}

template <const auto &Rows, const std::string_view &Name>
std::span<const SignalConstant> choicesOfRows()
{
    static const std::vector<SignalConstant> choices = [] {
        std::vector<SignalConstant> out;
        // Starts at 1 to leave out row 0, NA.
        for (std::size_t i = 1; i < Rows.size(); ++i)
            out.push_back(rowConstant<Rows, Name>(i));
        return out;
    }();
    return choices;
}

// The motor's own tables (NA first in each, code -1).
template <typename E, std::size_t N>
constexpr SignalConstant motorConstant(std::string_view enumeration, const utility::CodedEnumTable<E, N> &table, E value)
{
    // The number is the enumerator's own value, which need not be its row index as it is in
    // rowConstant(); table.row() finds the name by value.
    return {enumeration, static_cast<std::int32_t>(value), table.row(value).name};
}

SignalConstant decodeMachineState(std::int32_t code)
{
    return motorConstant("MotorMachineState", motor::MotorMachineStates::Table, motor::MotorMachineStates::valueOf(code));
}

SignalConstant decodeLightStatus(std::int32_t code)
{
    return motorConstant("LightStatus", motor::LightStatuses::Table, motor::LightStatuses::valueOf(code));
}

SignalConstant decodeSupportMode(std::int32_t code)
{
    return motorConstant("SupportMode", motor::SupportModes::Table, motor::SupportModes::of(code));
}

// N is part of the table's type, so a wrong row count does not compile. From is the number of
// leading rows to leave out: 11 rows with From 1 give 10 choices, out[0] coming from row 1.
template <typename E, std::size_t N, std::size_t From>
constexpr std::array<SignalConstant, N - From> motorChoices(std::string_view enumeration,
                                                            const utility::CodedEnumTable<E, N> &table)
{
    std::array<SignalConstant, N - From> out{};
    for (std::size_t i = From; i < N; ++i)
        out[i - From] = motorConstant(enumeration, table, table.rows()[i].value);
    return out;
}

std::span<const SignalConstant> machineStateChoices()
{
    static constexpr auto choices = motorChoices<motor::MotorMachineState, 11, 1>("MotorMachineState",
                                                                                  motor::MotorMachineStates::Table);
    return choices;
}

std::span<const SignalConstant> lightStatusChoices()
{
    static constexpr auto choices = motorChoices<motor::LightStatus, 7, 1>("LightStatus", motor::LightStatuses::Table);
    return choices;
}

// All four support modes, NONE included.
std::span<const SignalConstant> supportModeChoices()
{
    static constexpr auto choices = motorChoices<motor::SupportMode, 4, 0>("SupportMode", motor::SupportModes::Table);
    return choices;
}

SignalConstant batteryOpMode(battery::BatteryOpMode mode)
{
    return {"BatteryOpMode", static_cast<std::int32_t>(mode),
            battery::BatteryOpModes::Names[static_cast<std::size_t>(mode)]};
}

SignalConstant decodeBatteryOpMode(std::int32_t code)
{
    return batteryOpMode(battery::BatteryOpModes::valueOf(code));
}

// DEEP_SLEEP to MANUFACTURER.
std::span<const SignalConstant> batteryOpModeChoices()
{
    static const std::vector<SignalConstant> choices = [] {
        std::vector<SignalConstant> out;
        // NA is skipped by comparison, so the loop does not depend on where it stands in Names.
        // The cast requires Names to be in enumerator order from 0.
        for (std::size_t i = 0; i < battery::BatteryOpModes::Names.size(); ++i)
            if (static_cast<battery::BatteryOpMode>(i) != battery::BatteryOpMode::NA)
                out.push_back(batteryOpMode(static_cast<battery::BatteryOpMode>(i)));
        return out;
    }();
    return choices;
}

using Id = EnumSignal::Id;

// Rows must follow the order of Id, because of() uses the enumerator as index. Only function
// addresses are stored, so the table needs no run-time initialisation and the vector-based choice
// lists stay unbuilt until first asked for.
constinit const std::array<EnumSignal, EnumSignal::Count> kTable{{
    {Id::BattOpMode, "BattOpMode", &decodeBatteryOpMode, &batteryOpModeChoices},
    {Id::BikeSMState, "BikeSMState", &decodeMachineState, &machineStateChoices},
    {Id::LightStatus, "LightStatus", &decodeLightStatus, &lightStatusChoices},
    {Id::DispUSBStatus, "DispUSBStatus",
     &decodeRows<display::USBStatusTable::Rows, &display::USBStatusTable::valueOf, kUsbStatus>,
     &choicesOfRows<display::USBStatusTable::Rows, kUsbStatus>},
    {Id::ControlType, "ControlType", &decodeControlType, &controlTypeChoices},
    {Id::ALSModuleError, "ALSModuleError",
     &decodeRows<display::ALSModuleErrorTable::Rows, &display::ALSModuleErrorTable::of, kAlsModuleError>,
     &choicesOfRows<display::ALSModuleErrorTable::Rows, kAlsModuleError>},
    {Id::SensorManufacturer, "SensorManufacturer",
     &decodeRows<display::SensorManufacturerTable::Rows, &display::SensorManufacturerTable::of, kSensorManufacturer>,
     &choicesOfRows<display::SensorManufacturerTable::Rows, kSensorManufacturer>},
    {Id::SensorPart, "SensorPart", &decodeRows<display::SensorPartTable::Rows, &display::SensorPartTable::of, kSensorPart>,
     &choicesOfRows<display::SensorPartTable::Rows, kSensorPart>},
    {Id::SupportLevel, "SupportLevel", &decodeSupportMode, &supportModeChoices},
}};

} // namespace

std::span<const EnumSignal> EnumSignal::values()
{
    return kTable;
}

const EnumSignal &EnumSignal::of(Id id)
{
    return kTable[static_cast<std::size_t>(id)];
}

} // namespace gantrel::quorra::eventlog
