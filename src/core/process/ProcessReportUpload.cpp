#include "core/process/ProcessReportUpload.h"

#include "core/helpers/ProcessLogUploader.h"

#include <QThreadPool>

namespace gantrel::core::process {

ProcessReportUpload::Uploader ProcessReportUpload::uploaderOr(Uploader uploader)
{
    if (uploader)
        return uploader;
    return [](const QString& content, const QString& name) {
        return helpers::ProcessLogUploader::uploadLog(content, name);
    };
}

void ProcessReportUpload::run(const RunAsync& runAsync, std::function<void()> task)
{
    if (runAsync)
        runAsync(std::move(task));
    else
        QThreadPool::globalInstance()->start(std::move(task));
}

void ProcessReportUpload::start(Report report, Uploader uploader, const RunAsync& runAsync)
{
    run(runAsync, [report = std::move(report), upload = uploaderOr(std::move(uploader))] {
        const QString content = report.makeContent ? report.makeContent() : report.content;
        const bool uploaded = upload(content, report.name);
        if (report.done)
            report.done(uploaded);
    });
}

} // namespace gantrel::core::process
