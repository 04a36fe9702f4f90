#pragma once
// The IoT module's typed parameters: the serial number as hex text and the state of charge.
// Both read-only; built once before main and immutable afterwards.
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Writer.h"
#include "quorra/parameters/impl/HexStringParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"

namespace gantrel::quorra::iot::parameters {

class IoTParameter
{
    using Hex = ::gantrel::quorra::parameters::impl::HexStringParameter;
    using UInt = ::gantrel::quorra::parameters::impl::UnsignedIntegerParameter;

public:
    IoTParameter() = default;

    static ::gantrel::quorra::parameters::Reader toRead() { return {}; }
    static ::gantrel::quorra::parameters::Writer toWrite() { return {}; }

    // 16 lower-case hex digits over IOTSerial0 to IOTSerial3; no value unless all four answered.
    static const Hex::Readable SERIAL_NUMBER;
    static const UInt::Readable SOC;
};

} // namespace gantrel::quorra::iot::parameters
