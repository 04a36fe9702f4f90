#include "core/process/kovanta/FWUpdate/KovantaFWUpdateReport.h"

#include "core/process/data/ReportId.h"

namespace gantrel::core::process::FWUpdate {

KovantaFWUpdateReport::KovantaFWUpdateReport() : KovantaFWUpdateReport(QDateTime::currentDateTime()) {}

KovantaFWUpdateReport::KovantaFWUpdateReport(const QDateTime& creationTime)
    : m_date(creationTime), m_reportId(core::data::ReportId::at(creationTime))
{
}

} // namespace gantrel::core::process::FWUpdate
