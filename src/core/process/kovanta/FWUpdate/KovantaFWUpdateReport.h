#pragma once
// The record of one Kovanta firmware update run, kept in memory: what was flashed and which
// errors were stored. Its id is a random UUID, "-", the creation time in epoch seconds.
#include "core/process/ProcessError.h"
#include "kovanta/DeviceRole.h"
#include "kovanta/FirmwareBundle.h"
#include "kovanta/FirmwareVersion.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace gantrel::core::process::FWUpdate {

class KovantaFWUpdateReport
{
public:
    // One flash attempt of one component that reached the flashing stage (no success mark).
    struct UpdateLog
    {
        kovanta::DeviceRole deviceRole;
        kovanta::FirmwareBundle::FirmwareType firmwareType = kovanta::FirmwareBundle::FirmwareType::APPLICATION;
        // The application version before the flash; none when the component was not running it.
        std::optional<kovanta::FirmwareVersion> fromVersion;
        kovanta::FirmwareVersion toVersion;
    };

    // Dated now, its id formed; no logs and no errors.
    KovantaFWUpdateReport();
    explicit KovantaFWUpdateReport(const QDateTime& creationTime);

    const QString& getReportId() const { return m_reportId; }
    const QDateTime& getDate() const { return m_date; }

    // Copies taken when the run ends.
    std::vector<UpdateLog> updateLogs;
    std::vector<ProcessError> errors;

private:
    QDateTime m_date;
    QString m_reportId;
};

} // namespace gantrel::core::process::FWUpdate
