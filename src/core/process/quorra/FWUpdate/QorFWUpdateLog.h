#pragma once
// One firmware image written by a Quorra firmware update: which article, from which version to
// which, and whether the write succeeded. The version texts are fixed when the entry is made.
#include "quorra/FirmwareArticle.h"
#include "quorra/FirmwareBundle.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::core::process::FWUpdate {

class QorFWUpdateLog
{
public:
    // The text of an absent version.
    static inline const QString UNKNOWN_VERSION = QStringLiteral("???");

    QorFWUpdateLog(quorra::FirmwareArticle article, std::optional<std::int64_t> fromVersion,
                   std::optional<std::int64_t> toVersion, bool succeeded);
    // The image's article and version from the bundle entry.
    QorFWUpdateLog(const quorra::FirmwareBundle::FirmwareEntry& entry, std::optional<std::int64_t> fromVersion,
                   bool succeeded);

    quorra::FirmwareArticle getArticle() const { return m_article; }
    const std::optional<std::int64_t>& getFromVersion() const { return m_fromVersion; }
    const QString& getFromText() const { return m_fromText; }
    const std::optional<std::int64_t>& getToVersion() const { return m_toVersion; }
    const QString& getToText() const { return m_toText; }
    bool isSucceeded() const { return m_succeeded; }

    // The version in the scheme of the article's module type, or "???".
    static QString versionText(quorra::FirmwareArticle article, const std::optional<std::int64_t>& version);

private:
    quorra::FirmwareArticle m_article;
    std::optional<std::int64_t> m_fromVersion;
    QString m_fromText;
    std::optional<std::int64_t> m_toVersion;
    QString m_toText;
    bool m_succeeded;
};

} // namespace gantrel::core::process::FWUpdate
