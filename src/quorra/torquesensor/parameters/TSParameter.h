#pragma once
// The torque sensor's typed parameters over its ordinary parameter ids: the commands, the
// production date and the serial number. Built once before main and immutable afterwards.
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Writer.h"
#include "quorra/parameters/impl/UnixDateParameter.h"
#include "quorra/parameters/impl/UnsignedLongParameter.h"
#include "quorra/parameters/impl/VoidParameter.h"

namespace gantrel::quorra::torquesensor::parameters {

class TSParameter
{
    using Void = ::gantrel::quorra::parameters::impl::VoidParameter;
    using ULong = ::gantrel::quorra::parameters::impl::UnsignedLongParameter;
    using UnixDate = ::gantrel::quorra::parameters::impl::UnixDateParameter;

public:
    TSParameter() = delete;

    // A new, empty batch to read or to write.
    static ::gantrel::quorra::parameters::Reader toRead() { return {}; }
    static ::gantrel::quorra::parameters::Writer toWrite() { return {}; }

    static const Void::Executable GO2BL;
    static const Void::Executable AVR_ZERO_CAL;
    static const Void::Executable STOP_PER_MSG;
    static const Void::Executable START_PER_MSG;
    static const UnixDate::ReadableWritable PRODUCTION_DATE;
    static const ULong::Readable SERIAL_NUMBER;
    static const Void::Executable RESET;
};

} // namespace gantrel::quorra::torquesensor::parameters
