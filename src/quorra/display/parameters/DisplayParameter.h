#pragma once
// The display's typed parameters over its parameter ids: serial numbers, production data, the
// BLE pass key, the remote's type and layout, what the display reports about the other modules,
// and its commands. Built once before main and immutable afterwards, so any thread may use them
// without a lock. The constant names are those of the bike and change reports.
//
// The BLE pass key is a secret of the rider's bike: callers never log or show its value.
#include "quorra/ModuleType.h"
#include "quorra/display/Display.h"
#include "quorra/parameters/ExecutableParameter.h"
#include "quorra/parameters/NamedParameter.h"
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Writer.h"
#include "quorra/parameters/impl/BooleanParameter.h"
#include "quorra/parameters/impl/DigitsSerialNumberParameter.h"
#include "quorra/parameters/impl/EnumParameter.h"
#include "quorra/parameters/impl/FloatParameter.h"
#include "quorra/parameters/impl/QorSNParameter.h"
#include "quorra/parameters/impl/UnixDateParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"
#include "quorra/parameters/impl/UnsignedLongParameter.h"
#include "quorra/parameters/impl/VoidParameter.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::display::parameters {

class DisplayParameter
{
    using Void = ::gantrel::quorra::parameters::impl::VoidParameter;
    using UInt = ::gantrel::quorra::parameters::impl::UnsignedIntegerParameter;
    using Bool = ::gantrel::quorra::parameters::impl::BooleanParameter;
    using ULong = ::gantrel::quorra::parameters::impl::UnsignedLongParameter;
    using Float = ::gantrel::quorra::parameters::impl::FloatParameter;
    using UnixDate = ::gantrel::quorra::parameters::impl::UnixDateParameter;
    using QorSN = ::gantrel::quorra::parameters::impl::QorSNParameter;
    using Digits = ::gantrel::quorra::parameters::impl::DigitsSerialNumberParameter;
    using TypeEnum = ::gantrel::quorra::parameters::impl::EnumParameter<ModuleType>;
    using ControlTypeEnum = ::gantrel::quorra::parameters::impl::EnumParameter<Display::ControlType>;
    using ControlMappingEnum = ::gantrel::quorra::parameters::impl::EnumParameter<Display::ControlMapping>;

    // The LED test command: two bytes, each the low byte of one of the first two integers given.
    class LedTestParameter final : public ::gantrel::quorra::parameters::ExecutableParameter
    {
    public:
        explicit LedTestParameter(const ::gantrel::quorra::parameters::Param &piece) : m_piece(&piece) {}
        std::string_view name() const override { return m_piece->name(); }
        const ::gantrel::quorra::parameters::Param &getParam() const override { return *m_piece; }
        // A single value cannot carry the two bytes: raises ParameterTypeError.
        ::gantrel::quorra::parameters::PieceValues encode(const ::gantrel::quorra::parameters::Value &value) const override;
        // The first two integers, each & 0xFF; fewer than two raise InvalidArgumentError (nothing
        // is sent), further ones are ignored.
        ::gantrel::quorra::parameters::PieceValues encode(std::span<const std::int64_t> values) const;

    private:
        const ::gantrel::quorra::parameters::Param *m_piece;
    };

public:
    DisplayParameter() = default;

    // A constant with its name.
    using Entry = ::gantrel::quorra::parameters::NamedParameter;

    // Every constant in declaration order (33).
    static std::span<const Entry> entries();
    // The constant of that name ("CONTROL_TYPE"); nullptr when there is none.
    static const ::gantrel::quorra::parameters::Parameter *byName(std::string_view name);

    static ::gantrel::quorra::parameters::Reader toRead() { return {}; }
    static ::gantrel::quorra::parameters::Writer toWrite() { return {}; }

    static const Void::Executable RESET;
    static const Void::Executable GO2BL;
    static const QorSN::ReadableWritable SERIAL_NUMBER;
    static const UnixDate::ReadableWritable PRODUCTION_DATE;
    static const Float::ReadableWritable WINDOW_FACTOR;
    static const UInt::ReadableWritable PRODUCTION_FACILITY;
    static const Bool::Executable SET_STATE;
    static const Void::Executable SILENT_POWER_ON;
    static const ULong::ReadableWritable BLE_PASS_KEY;
    // Writing NA is refused (ParameterValueError) before anything is sent.
    static const ControlTypeEnum::ReadableWritable CONTROL_TYPE;
    static const UInt::ReadableWritable HARDWARE_VERSION;
    static const ULong::Readable FW_VERSION;
    static const TypeEnum::Readable DEVICE_TYPE;
    static const UInt::Readable BATTERY_HARDWARE_VERSION;
    static const ULong::Readable BATTERY_FW_VERSION;
    static const TypeEnum::Readable BATTERY_DEVICE_TYPE;
    static const UInt::Readable TS_HARDWARE_VERSION;
    static const ULong::Readable TS_FW_VERSION;
    static const TypeEnum::Readable TS_DEVICE_TYPE;
    static const UInt::Readable IOT_HARDWARE_VERSION;
    static const ULong::Readable IOT_FW_VERSION;
    static const TypeEnum::Readable IOT_DEVICE_TYPE;
    static const UInt::Readable GS_HARDWARE_VERSION;
    static const ULong::Readable GS_FW_VERSION;
    static const TypeEnum::Readable GS_DEVICE_TYPE;
    // No value unless all three pieces answered.
    static const Digits::ReadableWritable PCB_SERIAL_NUMBER;
    static const ULong::ReadableWritable PCB_ARTICLE_NUMBER;
    static const ULong::Readable BL_FW_VERSION;
    // Writing NA is refused (ParameterValueError) before anything is sent.
    static const ControlMappingEnum::ReadableWritable CONTROL_MAPPING;
    static const UInt::Readable ANT_DEVICE_ID;
    static const Void::Executable EVENT_LOG_ERASE;
    static const LedTestParameter LED_TEST;
    static const UInt::Executable ERROR_INJECTION;
};

} // namespace gantrel::quorra::display::parameters
