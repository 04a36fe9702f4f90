#pragma once
// The battery's typed parameters over its parameter ids: date, sleep timeout, lock, serial
// number, commands, counters and throughputs. Built once before main and immutable afterwards,
// so any thread may use them without a lock.
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Writer.h"
#include "quorra/parameters/impl/BatterySNParameter.h"
#include "quorra/parameters/impl/BooleanParameter.h"
#include "quorra/parameters/impl/UnixDateParameter.h"
#include "quorra/parameters/impl/UnsignedDoubleParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"
#include "quorra/parameters/impl/VoidParameter.h"

namespace gantrel::quorra::battery::parameters {

class BatteryParameter
{
    using Void = ::gantrel::quorra::parameters::impl::VoidParameter;
    using UInt = ::gantrel::quorra::parameters::impl::UnsignedIntegerParameter;
    using Bool = ::gantrel::quorra::parameters::impl::BooleanParameter;
    using UDouble = ::gantrel::quorra::parameters::impl::UnsignedDoubleParameter;
    using UnixDate = ::gantrel::quorra::parameters::impl::UnixDateParameter;
    using BatterySN = ::gantrel::quorra::parameters::impl::BatterySNParameter;

public:
    BatteryParameter() = default;

    // A new, empty batch to read or to write.
    static ::gantrel::quorra::parameters::Reader toRead() { return {}; }
    static ::gantrel::quorra::parameters::Writer toWrite() { return {}; }

    static const UnixDate::ReadableWritable BATTERY_DATE;
    static const UInt::ReadableWritable DEEP_SLEEP_TIMEOUT;
    static const Bool::ReadableWritable LOCK;
    static const BatterySN::Readable SERIAL_NUMBER;
    static const Void::Executable RESET;
    static const Void::Executable GO2BL;
    static const Bool::ReadableWritable HV_MOSFET_SET;
    static const UInt::Readable LOGS_COUNT;
    static const Void::Executable SEND_ALL_LOGS;
    static const UInt::Executable SEND_ALL_LOG_X;
    static const Bool::Executable NO_CHARGING;
    static const UInt::ReadableWritable PRODUCTION_DAY;
    static const UDouble::Readable DISCHARGE_RATE_EVOLUTION;
    // The raw number divided by 0.01, that is times 100.
    static const UDouble::Readable TOTAL_ENERGY_THROUGHPUT;
    static const UInt::Readable TOTAL_CAPACITY_THROUGHPUT;
};

} // namespace gantrel::quorra::battery::parameters
