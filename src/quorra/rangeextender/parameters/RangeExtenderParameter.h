#pragma once
// The range extender's typed parameters, each built like the battery's of the same name over
// the range extender's ids. Built once before main and immutable afterwards.
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Writer.h"
#include "quorra/parameters/impl/BatterySNParameter.h"
#include "quorra/parameters/impl/BooleanParameter.h"
#include "quorra/parameters/impl/UnixDateParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"
#include "quorra/parameters/impl/VoidParameter.h"

namespace gantrel::quorra::rangeextender::parameters {

class RangeExtenderParameter
{
    using Void = ::gantrel::quorra::parameters::impl::VoidParameter;
    using UInt = ::gantrel::quorra::parameters::impl::UnsignedIntegerParameter;
    using Bool = ::gantrel::quorra::parameters::impl::BooleanParameter;
    using UnixDate = ::gantrel::quorra::parameters::impl::UnixDateParameter;
    using BatterySN = ::gantrel::quorra::parameters::impl::BatterySNParameter;

public:
    RangeExtenderParameter() = default;

    static ::gantrel::quorra::parameters::Reader toRead() { return {}; }
    static ::gantrel::quorra::parameters::Writer toWrite() { return {}; }

    static const UnixDate::ReadableWritable DATE;
    static const UInt::ReadableWritable DEEP_SLEEP_TIMEOUT;
    static const Bool::ReadableWritable LOCK;
    static const BatterySN::Readable SERIAL_NUMBER;
    static const Void::Executable RESET;
    static const Void::Executable GO2BL;
    static const Bool::ReadableWritable HV_MOSFET_SET;
    static const UInt::Readable LOGS_COUNT;
    static const Void::Executable SEND_ALL_LOGS;
    static const UInt::Executable SEND_ALL_LOG_X;
};

} // namespace gantrel::quorra::rangeextender::parameters
