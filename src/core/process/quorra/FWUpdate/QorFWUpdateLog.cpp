#include "core/process/quorra/FWUpdate/QorFWUpdateLog.h"

#include "quorra/VersionUtil.h"

namespace gantrel::core::process::FWUpdate {

QorFWUpdateLog::QorFWUpdateLog(quorra::FirmwareArticle article, std::optional<std::int64_t> fromVersion,
                               std::optional<std::int64_t> toVersion, bool succeeded)
    : m_article(article)
    , m_fromVersion(fromVersion)
    , m_fromText(versionText(article, fromVersion))
    , m_toVersion(toVersion)
    , m_toText(versionText(article, toVersion))
    , m_succeeded(succeeded)
{
}

QorFWUpdateLog::QorFWUpdateLog(const quorra::FirmwareBundle::FirmwareEntry& entry,
                               std::optional<std::int64_t> fromVersion, bool succeeded)
    : QorFWUpdateLog(entry.getFirmwareArticle(), fromVersion, entry.getVersion(), succeeded)
{
}

QString QorFWUpdateLog::versionText(quorra::FirmwareArticle article, const std::optional<std::int64_t>& version)
{
    if (!version)
        return UNKNOWN_VERSION;
    return quorra::VersionUtil::parseVersion(article.getModuleType(), static_cast<std::uint64_t>(*version));
}

} // namespace gantrel::core::process::FWUpdate
