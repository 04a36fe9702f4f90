#include "quorra/motor/parameters/MotorParameters.h"

#include "quorra/ModuleType.h"
#include "quorra/VersionUtil.h"
#include "quorra/motor/parameters/MotorParameter.h"

#include <vector>

namespace gantrel::quorra::motor::parameters {

namespace qp = ::gantrel::quorra::parameters;

namespace {
std::int64_t motorVersion(const char *text)
{
    return static_cast<std::int64_t>(VersionUtil::constructVersion(ModuleType::MOTOR_G4, QString::fromLatin1(text)));
}
} // namespace

const std::int64_t MotorParameters::MIN_LIGHTS_ON_BY_DEFAULT_VERSION = motorVersion("2.0-126");
const std::int64_t MotorParameters::MIN_OVERRUN_ENABLED_VERSION = motorVersion("2.5-1");
const std::int64_t MotorParameters::MIN_OVERRUN_IMPL_VERSION = motorVersion("2.3");

std::optional<std::int64_t> MotorParameters::minimumVersion(const qp::Parameter &parameter)
{
    if (&parameter == static_cast<const qp::Parameter *>(&MotorParameter::LIGHT_DEFAULT_ON))
        return MIN_LIGHTS_ON_BY_DEFAULT_VERSION;
    if (&parameter == static_cast<const qp::Parameter *>(&MotorParameter::ENABLE_OVERRUN))
        return MIN_OVERRUN_ENABLED_VERSION;
    return std::nullopt;
}

bool MotorParameters::existsOn(const qp::Parameter &parameter, std::int64_t firmwareVersion)
{
    const auto minimum = minimumVersion(parameter);
    return !minimum || firmwareVersion >= *minimum;
}

qp::Reader &MotorParameters::addSupported(qp::Reader &reader,
                                          std::initializer_list<const qp::ReadableParameter *> parameters,
                                          std::int64_t firmwareVersion)
{
    std::vector<const qp::ReadableParameter *> supported;
    for (const qp::ReadableParameter *p : parameters)
        if (p != nullptr && existsOn(*p, firmwareVersion))
            supported.push_back(p);
    if (!supported.empty())
        reader.add(supported);
    return reader;
}

bool MotorParameters::needsOverrunReset(std::optional<std::int64_t> versionBeforeUpdate, std::int64_t imageVersion)
{
    return versionBeforeUpdate && *versionBeforeUpdate < MIN_OVERRUN_IMPL_VERSION
           && imageVersion >= MIN_OVERRUN_ENABLED_VERSION;
}

} // namespace gantrel::quorra::motor::parameters
