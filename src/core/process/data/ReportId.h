#pragma once
// The id of an update report: a random UUID in lower-case text, "-", the creation time in whole
// seconds since 1970 (UTC). Reports made in one second differ in the UUID part only.
#include <QDateTime>
#include <QString>

namespace gantrel::core::data {

class ReportId
{
public:
    ReportId() = delete;
    static QString at(const QDateTime& creationTime);
};

} // namespace gantrel::core::data
