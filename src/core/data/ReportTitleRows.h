#pragma once
// The title and comment texts that both families' PDF reports share: the date line, the program's
// version line and the technician's comment as one line.
#include <QDateTime>
#include <QString>

#include <optional>

namespace gantrel::core::data {

class ReportTitleRows
{
public:
    // "dd/MM/yyyy , hh:mm a" in the date-time's own zone.
    static QString titleDate(const QDateTime& now);
    static QString versionLine(const QString& version);
    // Every line feed becomes one blank.
    static QString commentText(const QString& comment);
    // Absent, empty or only white space.
    static bool isBlankComment(const std::optional<QString>& comment);
};

} // namespace gantrel::core::data
