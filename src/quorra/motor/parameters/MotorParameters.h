#pragma once
// The motor firmware versions from which some typed parameters exist, and the rules built on
// them. A motor whose firmware is older does not have the parameter: it is left out of reads
// and writes, so it is never requested and reads as no value.
#include "quorra/parameters/Parameter.h"
#include "quorra/parameters/ReadableParameter.h"
#include "quorra/parameters/Reader.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace gantrel::quorra::motor::parameters {

class MotorParameters
{
public:
    MotorParameters() = delete;

    // Packed motor application versions ("2.0-126", "2.5-1", "2.3").
    static const std::int64_t MIN_LIGHTS_ON_BY_DEFAULT_VERSION;
    static const std::int64_t MIN_OVERRUN_ENABLED_VERSION;
    static const std::int64_t MIN_OVERRUN_IMPL_VERSION;

    // The version from which the motor has the parameter (LIGHT_DEFAULT_ON, ENABLE_OVERRUN);
    // nothing for a parameter every firmware has.
    static std::optional<std::int64_t> minimumVersion(const ::gantrel::quorra::parameters::Parameter &parameter);
    // Whether a motor with that packed firmware version has the parameter (version >= minimum).
    static bool existsOn(const ::gantrel::quorra::parameters::Parameter &parameter, std::int64_t firmwareVersion);

    // Adds to the reader each parameter that the firmware has; the others stay out of the batch.
    static ::gantrel::quorra::parameters::Reader &
    addSupported(::gantrel::quorra::parameters::Reader &reader,
                 std::initializer_list<const ::gantrel::quorra::parameters::ReadableParameter *> parameters,
                 std::int64_t firmwareVersion);

    // After a motor application update: whether EnableOverrun must be written 0, that is when
    // the application before the update (when it was recorded in application mode) lacked the
    // overrun and the new image has it enabled.
    static bool needsOverrunReset(std::optional<std::int64_t> versionBeforeUpdate, std::int64_t imageVersion);
};

} // namespace gantrel::quorra::motor::parameters
