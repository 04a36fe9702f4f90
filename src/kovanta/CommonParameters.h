#pragma once
// The thirteen shared constants as named members of a catalog: a catalog derives from this
// with itself as `Catalog` and gives its set through a private `common()` (befriending this
// class). Reaching any of them builds the whole catalog.
#include "kovanta/CommonParameterSet.h"

namespace gantrel::kovanta {

template <typename Catalog>
class CommonParameters
{
public:
    CommonParameters() = delete;

    static const parameters::impl::VoidParameter::Executable &RESET() { return *Catalog::common().RESET; }
    static const parameters::impl::VoidParameter::Executable &GO2BL() { return *Catalog::common().GO2BL; }
    static const parameters::impl::AsciiStringParameter::ReadableWritable &SERIAL_NUMBER()
    {
        return *Catalog::common().SERIAL_NUMBER;
    }
    static const parameters::impl::AsciiStringParameter::ReadableWritable &PCB_NUMBER()
    {
        return *Catalog::common().PCB_NUMBER;
    }
    static const parameters::impl::LongParameter::ReadableWritable &OPERATING_MINUTES()
    {
        return *Catalog::common().OPERATING_MINUTES;
    }
    static const parameters::impl::BooleanParameter::Executable &ELEVATED_ACCESS()
    {
        return *Catalog::common().ELEVATED_ACCESS;
    }
    static const parameters::impl::VoidParameter::Executable &FACTORY_RESET()
    {
        return *Catalog::common().FACTORY_RESET;
    }
    static const parameters::impl::VoidParameter::Executable &PARAMETER_RESET()
    {
        return *Catalog::common().PARAMETER_RESET;
    }
    static const parameters::impl::RawByteArrayParameter::Executable &GET_EVENT_LOG_INFO()
    {
        return *Catalog::common().GET_EVENT_LOG_INFO;
    }
    static const parameters::impl::RawByteArrayParameter::Executable &GET_EVENT_LOG_BLOCK_INFO()
    {
        return *Catalog::common().GET_EVENT_LOG_BLOCK_INFO;
    }
    static const parameters::impl::IntegerParameter::Executable &GET_EVENT_LOG_BLOCK()
    {
        return *Catalog::common().GET_EVENT_LOG_BLOCK;
    }
    static const parameters::impl::RawByteArrayParameter::Executable &GET_EVENT_LOG_CHUNKS()
    {
        return *Catalog::common().GET_EVENT_LOG_CHUNKS;
    }
    static const parameters::impl::IntegerParameter::Executable &ERASE_EVENT_LOG_BLOCK()
    {
        return *Catalog::common().ERASE_EVENT_LOG_BLOCK;
    }
};

} // namespace gantrel::kovanta
