#include "core/process/data/GantrelReport.h"

#include "core/process/ProcessContext.h"

namespace gantrel::core::data {

using process::ProcessContext;

GantrelReport::GantrelReport()
{
    const ProcessContext::Providers context = ProcessContext::current();
    if (context.rawVersion)
        m_rawVersion = context.rawVersion();
    if (context.version)
        m_version = context.version();
    if (context.role)
        m_role = context.role();
    if (context.systemLanguage)
        m_systemLanguage = context.systemLanguage();
    if (context.systemCountry)
        m_systemCountry = context.systemCountry();
}

JsonObject GantrelReport::toJson() const
{
    const ProcessContext::Providers context = ProcessContext::current();
    const std::optional<auth::User> user = context.user ? context.user() : std::nullopt;
    // The login is the user's second text; a blank one gives the user's number instead.
    QString login = QStringLiteral("0");
    if (user)
        login = user->displayName.trimmed().isEmpty() ? QString::number(user->loginId) : user->displayName;

    JsonObject json;
    json.insert(QStringLiteral("RawVersion"), m_rawVersion);
    json.insert(QStringLiteral("Version"), m_version);
    json.insert(QStringLiteral("Login"), login);
    json.insert(QStringLiteral("Role"), auth::toString(m_role));
    json.insert(QStringLiteral("SystemLanguage"), JsonValue::of(m_systemLanguage));
    json.insert(QStringLiteral("SystemCountry"), JsonValue::of(m_systemCountry));
    return json;
}

} // namespace gantrel::core::data
