#pragma once
// One event-log record as the system report prints it: what the page took from the decoded
// record and its event (code text, severity, module type) and the formatted telemetry.
#include "quorra/DeviceStatus.h"
#include "quorra/EventSeverity.h"
#include "quorra/ModuleType.h"

#include <QString>

#include <utility>
#include <vector>

namespace gantrel::core::data {

struct QorReportLogRecord
{
    QString codeText; // the event code as "%6X"
    quorra::EventSeverity severity = quorra::EventSeverity::NA;
    quorra::ModuleType moduleType = quorra::ModuleType::NA;
    qint64 timeMs = 0;
    bool active = false;
    QString fwVersion;
    qint64 hwVersion = 0;
    quorra::DeviceStatus deviceStatus = quorra::DeviceStatus::NA;
    bool bootloaderMode = false;
    // Signal name and display text, in the log version's order (at most six are printed).
    std::vector<std::pair<QString, QString>> telemetry;
};

} // namespace gantrel::core::data
