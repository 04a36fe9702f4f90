#include "core/process/FWUpdate/FWUpdaterSupport.h"

#include "core/process/ProcessContext.h"
#include "utility/OutputConsole.h"

#include <array>

namespace gantrel::core::process::FWUpdate {

namespace {

constexpr std::array<std::string_view, 7> kResultNames{"NA",      "PENDING", "ONGOING", "SKIPPED",
                                                       "STOPPED", "PASSED",  "FAILED"};

} // namespace

QString FWUpdaterSupport::constantName(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString FWUpdaterSupport::resultName(std::size_t ordinal)
{
    return constantName(kResultNames[ordinal]);
}

QString FWUpdaterSupport::what(const std::exception& e)
{
    const QString message = QString::fromLocal8Bit(e.what());
    return message.isEmpty() ? QStringLiteral("null") : message;
}

void FWUpdaterSupport::printErrors(const std::shared_ptr<utility::OutputConsole>& console,
                                   const std::vector<ProcessError>& errors)
{
    for (const ProcessError& error : errors) {
        const QString text = error.toString();
        if (console)
            console->printError(text);
        utility::OutputConsole::toStandardOutput(text);
    }
}

bool FWUpdaterSupport::sendReport(int processCode, const QString& reportId, const std::function<QString()>& collect,
                                  const ProcessReportUpload::Uploader& uploader,
                                  const ProcessReportUpload::RunAsync& runAsync,
                                  const std::shared_ptr<utility::OutputConsole>& console)
{
    try {
        ProcessReportUpload::Report report;
        report.content = collect();
        const ProcessContext::Providers context = ProcessContext::current();
        const QString role = context.role ? auth::toString(context.role()) : QStringLiteral("null");
        report.name = QStringLiteral("process_") + QString::number(processCode) + "/" + role + "/" + reportId
                      + QStringLiteral(".json");
        ProcessReportUpload::start(std::move(report), uploader, runAsync);
        return true;
    } catch (const std::exception& e) {
        if (console)
            console->printError(QStringLiteral("Error collecting report data: ") + what(e));
        return false;
    }
}

} // namespace gantrel::core::process::FWUpdate
