#include "quorra/display/parameters/DisplayParameters.h"

#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"
#include "quorra/VersionUtil.h"

namespace gantrel::quorra::display::parameters {

std::int64_t DisplayParameters::MIN_PIVRA_CONTROL_AND_LAYOUT_VERSION()
{
    static const auto version = static_cast<std::int64_t>(
        VersionUtil::constructVersion(ModuleType::GLIMRA_HUB, FirmwareType::APP, QStringLiteral("2.0-RC1")));
    return version;
}

} // namespace gantrel::quorra::display::parameters
