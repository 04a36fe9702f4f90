#include "quorra/VersionUtil.h"

#include "utility/NativeUtils.h"

namespace gantrel::quorra {

std::uint64_t VersionUtil::constructVersion(ModuleType type, const QString &text)
{
    return usesBuildScheme(ModuleTypes::role(type)) ? utility::NativeUtils::constructQuorraVersion(text)
                                                    : utility::NativeUtils::constructQuorraTPVersion(text);
}

QString VersionUtil::parseVersion(DeviceRole role, std::uint64_t packed)
{
    return usesBuildScheme(role) ? utility::NativeUtils::parseQuorraVersion(packed)
                                 : utility::NativeUtils::parseQuorraTPVersion(packed);
}

} // namespace gantrel::quorra
