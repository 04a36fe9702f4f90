/*
 * Builds the short texts of the report title and comment; no state is kept between calls.
 */
#include "core/data/ReportTitleRows.h"

#include "utility/TextForms.h"

namespace gantrel::core::data {

using utility::TextForms;

QString ReportTitleRows::titleDate(const QDateTime& now)
{
    return TextForms::formatDateTime(now, TextForms::Pattern::DAY_MONTH_YEAR_COMMA_TIME_12H);
}

QString ReportTitleRows::versionLine(const QString& version)
{
    return QStringLiteral("VELKO Gantrel Software - Version ") + version;
}

QString ReportTitleRows::commentText(const QString& comment)
{
    // The swap is one for one, so two line feeds in a row leave two blanks and the length stays
    // the same.
    QString out = comment;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

bool ReportTitleRows::isBlankComment(const std::optional<QString>& comment)
{
    return !comment || comment->trimmed().isEmpty();
}

} // namespace gantrel::core::data
