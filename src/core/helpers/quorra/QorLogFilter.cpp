#include "core/helpers/quorra/QorLogFilter.h"

#include <array>
#include <string_view>

namespace gantrel::core::helpers {

namespace {

// Event codes (code text of the event) shown to roles without the internal mark.
constexpr std::array<std::string_view, 74> kAllowedEventCodes{
    "600101", "600102", "600103", "600104", "600105", "600106", "600107", "600112", "600114", "600119", "600123",
    "600126", "600127", "600128", "600129", "600131", "600132", "601301", "601302", "601306", "601307", "601308",
    "601322", "601323", "601324", "604506", "604508", "604509", "604534", "604549", "604550", "604551", "607300",
    "610506", "610508", "610534", "610549", "610550", "611101", "611102", "611103", "611104", "611105", "611106",
    "611107", "611112", "611114", "611119", "611120", "611123", "611126", "611127", "611128", "611132", "614300",
    "614301", "614302", "614306", "614307", "614308", "614322", "699101", "699102", "699103", "699104", "699105",
    "699106", "699107", "699126", "699127", "699128", "699132", "699322", "699508",
};

} // namespace

const QSet<QString> &QorLogFilter::allowedEventCodes()
{
    static const QSet<QString> codes = [] {
        QSet<QString> set;
        set.reserve(static_cast<qsizetype>(kAllowedEventCodes.size()));
        for (std::string_view code : kAllowedEventCodes)
            set.insert(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())));
        return set;
    }();
    return codes;
}

QList<quorra::eventlog::Log> QorLogFilter::filterLogsByRole(const QList<quorra::eventlog::Log> &logs, auth::AuthRoles role)
{
    if (auth::isInternal(role))
        return logs;

    const QSet<QString> &allowed = allowedEventCodes();
    QList<quorra::eventlog::Log> visible;
    for (const quorra::eventlog::Log &log : logs)
        if (allowed.contains(log.getEvent().getCode()))
            visible.append(log);
    return visible;
}

} // namespace gantrel::core::helpers
