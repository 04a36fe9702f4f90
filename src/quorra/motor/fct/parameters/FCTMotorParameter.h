#pragma once
// The typed view of the motor's factory-test parameters: restart commands, analog readings
// (scaled, read only) and digital input and output states, each over one factory-test row.
// Built once before main and immutable afterwards.
#include "quorra/parameters/NamedParameter.h"
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Writer.h"
#include "quorra/parameters/impl/UnsignedDoubleParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"
#include "quorra/parameters/impl/VoidParameter.h"

#include <span>
#include <string_view>

namespace gantrel::quorra::motor::fct::parameters {

class FCTMotorParameter
{
    using Void = ::gantrel::quorra::parameters::impl::VoidParameter;
    using UInt = ::gantrel::quorra::parameters::impl::UnsignedIntegerParameter;
    using UDouble = ::gantrel::quorra::parameters::impl::UnsignedDoubleParameter;

public:
    FCTMotorParameter() = delete;

    using Entry = ::gantrel::quorra::parameters::NamedParameter;

    // Every constant in declaration order.
    static std::span<const Entry> entries();
    static const ::gantrel::quorra::parameters::Parameter *byName(std::string_view name);

    static ::gantrel::quorra::parameters::Reader toRead() { return {}; }
    static ::gantrel::quorra::parameters::Writer toWrite() { return {}; }

    static const Void::Executable RESET;
    static const Void::Executable GO2BL;
    static const UDouble::Readable AN_U_12V_VALUE;
    static const UDouble::Readable AN_U_50V_VALUE;
    static const UDouble::Readable AN_U_50V_CHARGE_VALUE;
    static const UDouble::Readable AN_U_PHASE_A_VALUE;
    static const UDouble::Readable AN_U_PHASE_B_VALUE;
    static const UDouble::Readable AN_U_PHASE_C_VALUE;
    static const UDouble::Readable AN_I_PHASE_A_VALUE;
    static const UDouble::Readable AN_I_PHASE_B_VALUE;
    static const UDouble::Readable AN_I_LIGHT_VALUE;
    static const UDouble::Readable AN_T_BOARD_VALUE;
    static const UDouble::Readable AN_T_GEARS_VALUE;
    static const UDouble::Readable AN_T_MCU_VALUE;
    static const UDouble::Readable AN_I_PHASE_C_VALUE;
    static const UDouble::Readable AN_U_LIGHT_VALUE;
    static const UInt::ReadableWritable GPIO_12V_P_VALUE;
    static const UInt::ReadableWritable GPIO_5V_VALUE;
    static const UInt::ReadableWritable GPIO_3V3_P_VALUE;
    static const UInt::ReadableWritable GPIO_LSS_PHASE_A_VALUE;
    static const UInt::ReadableWritable GPIO_LSS_PHASE_B_VALUE;
    static const UInt::ReadableWritable GPIO_LSS_PHASE_C_VALUE;
    static const UInt::ReadableWritable GPIO_HSS_PHASE_A_VALUE;
    static const UInt::ReadableWritable GPIO_HSS_PHASE_B_VALUE;
    static const UInt::ReadableWritable GPIO_HSS_PHASE_C_VALUE;
    static const UInt::Readable GPIO_OC_EVT_PHASE_VALUE;
    static const UInt::ReadableWritable GPIO_LIGHT_VALUE;
    static const UInt::Writable SPI_PPT_VALUE;
    static const UInt::Readable I2C_WHOAMI_VALUE;
};

} // namespace gantrel::quorra::motor::fct::parameters
