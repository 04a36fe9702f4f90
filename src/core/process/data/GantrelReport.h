#pragma once
// The header block of every JSON process report ("Gantrel"): which program, which version and
// which user produced the report. Version, role, language and country are copied when the
// block is made; the login is read from the current user at every toJson.
#include "core/auth/AuthRoles.h"
#include "core/process/data/JsonValue.h"

#include <QString>

#include <optional>

namespace gantrel::core::data {

class GantrelReport
{
public:
    // Reads the application's values through core::process::ProcessContext.
    GantrelReport();

    // {"RawVersion", "Version", "Login", "Role", "SystemLanguage", "SystemCountry"}.
    JsonObject toJson() const;

    qint64 getRawVersion() const { return m_rawVersion; }
    const QString& getVersion() const { return m_version; }
    auth::AuthRoles getRole() const { return m_role; }

private:
    qint64 m_rawVersion = 0;
    QString m_version;
    auth::AuthRoles m_role = auth::AuthRoles::BASIC;
    std::optional<QString> m_systemLanguage;
    std::optional<QString> m_systemCountry;
};

} // namespace gantrel::core::data
