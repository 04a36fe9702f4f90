#include "core/process/data/ReportId.h"

#include <QUuid>

namespace gantrel::core::data {

QString ReportId::at(const QDateTime& creationTime)
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + QStringLiteral("-")
           + QString::number(creationTime.toMSecsSinceEpoch() / 1000);
}

} // namespace gantrel::core::data
