#pragma once
// The upload of a process's report at the end of its run: the report goes to the cloud object
// store (ProcessLogUploader) or to the uploader a test gives, on the shared pool or on the runner
// a test gives, so that the process's own thread never waits for the network.
#include <QString>

#include <functional>

namespace gantrel::core::process {

class ProcessReportUpload
{
public:
    // Puts a report under an object name; true when the store confirmed it.
    using Uploader = std::function<bool(const QString& content, const QString& name)>;
    // Runs a task away from the calling thread.
    using RunAsync = std::function<void(std::function<void()>)>;

    struct Report
    {
        // The object's name in the store.
        QString name;
        // The report text; ignored when makeContent is set.
        QString content;
        // Makes the report text on the upload's thread, right before the upload.
        std::function<QString()> makeContent;
        // Runs on the upload's thread after the upload with the uploader's answer.
        std::function<void(bool uploaded)> done;
    };

    ProcessReportUpload() = delete;

    // The uploader, or ProcessLogUploader::uploadLog when it is empty.
    static Uploader uploaderOr(Uploader uploader);
    // Hands the task to runAsync, or to the shared pool (QThreadPool::globalInstance) when empty.
    static void run(const RunAsync& runAsync, std::function<void()> task);
    // Uploads the report away from the calling thread (run) with uploaderOr(uploader); returns at once.
    static void start(Report report, Uploader uploader, const RunAsync& runAsync);
};

} // namespace gantrel::core::process
