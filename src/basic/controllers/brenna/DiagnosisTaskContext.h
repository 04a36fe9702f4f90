#pragma once
// What the Brenna diagnosis page shares with its tasks on the shared pool: the stop the page
// gives when it goes, sleeps and waits that end at once on that stop, the one way back to the
// page (tasks handed to its UI queue, dropped once the page has gone), and the state a running
// diagnosis test and the page both touch (live-data frames seen, whether a result arrived, the
// live-data snapshot the report prints).
//
// Threads: every operation may be called from any thread. A task holds the context by shared
// pointer and never the page itself, so a page destroyed while a task runs is never touched.
#include "arvion/torvel/properties/LiveData.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace gantrel::basic::controllers {

class DiagnosisTaskContext
{
public:
    using Task = std::function<void()>;
    // Hands a task to the page's UI thread.
    using Poster = std::function<void(Task)>;

    explicit DiagnosisTaskContext(Poster poster) : m_poster(std::move(poster)) {}
    DiagnosisTaskContext(const DiagnosisTaskContext&) = delete;
    DiagnosisTaskContext& operator=(const DiagnosisTaskContext&) = delete;

    // The page goes: no task reaches it any more, and every sleep and wait ends at once. Once
    // this returns, no post is running or will run.
    void stop();
    bool stopped() const { return m_stopped.load(); }

    // Hands the task to the page unless it has gone (a task posted on the page's own thread may
    // run at once, and may post again).
    void post(Task task);

    // Sleeps for the duration; false when the stop ended it early.
    bool sleepFor(std::chrono::milliseconds duration);

    // Live-data frames the page has been told of since it was made.
    void liveFrameSeen();
    std::uint64_t liveFrames() const;
    // Waits until a frame after the first `seen` ones has arrived; false on the limit or the stop.
    bool waitForLiveFrame(std::uint64_t seen, std::chrono::milliseconds limit);

    // Whether a diagnosis result was shown since the running test started.
    void setResultReceived(bool received) { m_resultReceived.store(received); }
    bool resultReceived() const { return m_resultReceived.load(); }

    // The live-data snapshot of the last test; none until a test took one.
    void setSnapshot(std::optional<arvion::torvel::properties::LiveDataValues> snapshot);
    std::optional<arvion::torvel::properties::LiveDataValues> snapshot() const;

    // One line to the program's standard error (error) or output and to the on-screen console,
    // whatever the console's debug mode.
    static void print(const QString& text, bool error);

private:
    std::recursive_mutex m_postMutex;
    Poster m_poster;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopped{false};
    std::uint64_t m_liveFrames = 0;

    std::atomic<bool> m_resultReceived{false};
    mutable std::mutex m_snapshotMutex;
    std::optional<arvion::torvel::properties::LiveDataValues> m_snapshot;
};

} // namespace gantrel::basic::controllers
