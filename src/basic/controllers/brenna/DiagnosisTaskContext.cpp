#include "basic/controllers/brenna/DiagnosisTaskContext.h"

#include "utility/OutputConsole.h"

namespace gantrel::basic::controllers {

void DiagnosisTaskContext::stop()
{
    {
        // Waits for a post in progress; none starts afterwards.
        std::lock_guard lock(m_postMutex);
        m_poster = nullptr;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopped.store(true);
    }
    m_wake.notify_all();
}

void DiagnosisTaskContext::post(Task task)
{
    std::lock_guard lock(m_postMutex);
    // A copy: a task run at once may stop the context (and so empty the slot) while it runs.
    if (Poster poster = m_poster)
        poster(std::move(task));
}

bool DiagnosisTaskContext::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [this] { return m_stopped.load(); });
}

void DiagnosisTaskContext::liveFrameSeen()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_liveFrames;
    }
    m_wake.notify_all();
}

std::uint64_t DiagnosisTaskContext::liveFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_liveFrames;
}

bool DiagnosisTaskContext::waitForLiveFrame(std::uint64_t seen, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, limit, [&] { return m_stopped.load() || m_liveFrames > seen; });
    return !m_stopped.load() && m_liveFrames > seen;
}

void DiagnosisTaskContext::setSnapshot(std::optional<arvion::torvel::properties::LiveDataValues> snapshot)
{
    std::lock_guard lock(m_snapshotMutex);
    m_snapshot = std::move(snapshot);
}

std::optional<arvion::torvel::properties::LiveDataValues> DiagnosisTaskContext::snapshot() const
{
    std::lock_guard lock(m_snapshotMutex);
    return m_snapshot;
}

void DiagnosisTaskContext::print(const QString& text, bool error)
{
    const auto console = utility::OutputConsole::instance();
    if (error) {
        utility::OutputConsole::toStandardError(text);
        if (console)
            console->printError(text);
    } else {
        utility::OutputConsole::toStandardOutput(text);
        if (console)
            console->printMessage(text);
    }
}

} // namespace gantrel::basic::controllers
