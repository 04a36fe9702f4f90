#include "core/process/ProcessReportUpload.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace gantrel::core::process {
namespace {

// Keeps the tasks handed to it until the test runs them.
struct HeldTasks
{
    std::vector<std::function<void()>> tasks;
    ProcessReportUpload::RunAsync runner()
    {
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
};

// Nothing of the upload happens on the caller's thread: the text is made, uploaded and its
// answer handed on only when the runner runs the task, with the given text or the made one.
TEST(ProcessReportUploadTest, ReportIsMadeUploadedAndAnsweredOnlyOnTheRunner)
{
    struct Case
    {
        const char* name;
        bool madeOnRunner;
        bool storeConfirms;
    };
    for (const Case c : {Case{"given text, confirmed", false, true}, Case{"made text, refused", true, false}}) {
        SCOPED_TRACE(c.name);
        HeldTasks held;
        std::vector<std::pair<QString, QString>> uploads;
        int made = 0;
        std::vector<bool> answers;

        ProcessReportUpload::Report report;
        report.name = QStringLiteral("process_1/a.json");
        if (c.madeOnRunner)
            report.makeContent = [&made] {
                ++made;
                return QStringLiteral("{\"made\":true}");
            };
        else
            report.content = QStringLiteral("{\"given\":true}");
        report.done = [&answers](bool uploaded) { answers.push_back(uploaded); };
        const auto uploader = [&uploads, &c](const QString& content, const QString& name) {
            uploads.emplace_back(content, name);
            return c.storeConfirms;
        };

        ProcessReportUpload::start(std::move(report), uploader, held.runner());
        ASSERT_EQ(held.tasks.size(), 1u);
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(uploads.empty());
        EXPECT_TRUE(answers.empty());

        held.tasks.front()();
        EXPECT_EQ(made, c.madeOnRunner ? 1 : 0);
        const QString expected = c.madeOnRunner ? QStringLiteral("{\"made\":true}") : QStringLiteral("{\"given\":true}");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0], std::make_pair(expected, QStringLiteral("process_1/a.json")));
        EXPECT_EQ(answers, std::vector<bool>{c.storeConfirms});
    }
}

// Without a runner the upload goes to the shared pool, never the calling thread.
TEST(ProcessReportUploadTest, WithoutARunnerTheUploadRunsOnTheSharedPool)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::thread::id> uploadThread;
    std::optional<bool> answer;

    ProcessReportUpload::Report report;
    report.name = QStringLiteral("n");
    report.content = QStringLiteral("c");
    report.done = [&](bool uploaded) {
        std::lock_guard lock(mutex);
        answer = uploaded;
        changed.notify_all();
    };
    ProcessReportUpload::start(std::move(report),
                               [&](const QString&, const QString&) {
                                   std::lock_guard lock(mutex);
                                   uploadThread = std::this_thread::get_id();
                                   return true;
                               },
                               {});
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
    ASSERT_TRUE(uploadThread.has_value());
    EXPECT_NE(*uploadThread, std::this_thread::get_id());
}

} // namespace
} // namespace gantrel::core::process
