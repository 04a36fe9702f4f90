#include "core/console/FXOutputConsole.h"

#include "core/console/ConsolePanel.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace gantrel::core::console {

// The lines on their way to the UI thread.
class FXOutputConsole::Queue
{
public:
    // Queues the line, dropping the oldest when full; true when the caller must post a drain
    // (none is posted and not yet started).
    bool push(ConsolePanel::Line line)
    {
        std::lock_guard lock(m_mutex);
        if (m_lines.size() == kQueueCapacity) {
            m_lines.pop_front();
            ++m_dropped;
        }
        m_lines.push_back(std::move(line));
        return !std::exchange(m_drainPosted, true);
    }

    // Takes every queued line. After a drop, the batch is the note of the lines not shown
    // followed by the newest that fit the log with it.
    std::vector<ConsolePanel::Line> take()
    {
        std::vector<ConsolePanel::Line> batch;
        std::size_t dropped = 0;
        {
            std::lock_guard lock(m_mutex);
            dropped = std::exchange(m_dropped, 0);
            const std::size_t kept = dropped > 0
                                         ? std::min(m_lines.size(), static_cast<std::size_t>(ConsolePanel::MAX_LINES) - 1)
                                         : m_lines.size();
            dropped += m_lines.size() - kept;
            batch.reserve(kept + 1);
            if (dropped > 0)
                batch.push_back({}); // the note's place, filled outside the lock
            for (auto it = m_lines.end() - static_cast<std::ptrdiff_t>(kept); it != m_lines.end(); ++it)
                batch.push_back(std::move(*it));
            m_lines.clear();
            m_drainPosted = false; // lines from now on need a drain of their own
        }
        if (dropped > 0)
            batch.front() = {
                QStringLiteral("> %1 console lines dropped: they came faster than the console can show them").arg(dropped),
                MessageType::WARNING};
        return batch;
    }

    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines.size();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<ConsolePanel::Line> m_lines;
    std::size_t m_dropped = 0;
    bool m_drainPosted = false;
};

FXOutputConsole::FXOutputConsole(bool debug, std::shared_ptr<const ConsoleLineTexts> texts)
    : m_debug(debug)
    , m_texts(std::move(texts))
    , m_panel(new ConsolePanel)
    , m_queue(std::make_unique<Queue>())
    , m_context(std::make_unique<QObject>())
{
    m_drainTimer = new QTimer(m_context.get());
    m_drainTimer->setSingleShot(true);
    QObject::connect(m_drainTimer, &QTimer::timeout, m_context.get(), [this] { drainNow(); });
}

FXOutputConsole::~FXOutputConsole()
{
    // The panel normally lives in the main window, which deletes it; a panel never placed is ours.
    if (m_panel && !m_panel->parent())
        m_panel->deleteLater();
}

void FXOutputConsole::addConsoleText(const QString& text, MessageType kind)
{
    // Copying the guard and asking whether it is empty are safe on any thread; its object is
    // reached only on the UI thread, where it is deleted.
    const QPointer<ConsolePanel> panel = m_panel;
    if (panel.isNull())
        return;
    const QString shown = text.isNull() ? QStringLiteral("null") : m_texts ? m_texts->translate(text) : text;
    if (!m_queue->push({QStringLiteral("> ") + shown, kind}))
        return; // the drain already on its way takes this line too
    // The context goes with the console (on the UI thread), and with it this call if not run yet.
    QMetaObject::invokeMethod(
        m_context.get(), [this] { drainSoon(); }, Qt::QueuedConnection);
}

void FXOutputConsole::drainSoon()
{
    const auto since = std::chrono::steady_clock::now() - m_lastDrain;
    if (since >= kDrainInterval) {
        drainNow();
        return;
    }
    // Lines that come meanwhile join the queue without posting: the drain is still pending.
    m_drainTimer->start(std::chrono::ceil<std::chrono::milliseconds>(kDrainInterval - since));
}

void FXOutputConsole::drainNow()
{
    const std::vector<ConsolePanel::Line> batch = m_queue->take();
    if (m_panel)
        m_panel->addLines(batch);
    m_lastDrain = std::chrono::steady_clock::now();
}

std::size_t FXOutputConsole::queuedLines() const
{
    return m_queue->size();
}

void FXOutputConsole::toggleState()
{
    if (m_panel)
        m_panel->toggleState();
}

} // namespace gantrel::core::console
