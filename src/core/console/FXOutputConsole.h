#pragma once
// The on-screen console installed as the process's utility::OutputConsole. The print operations
// may be called from any thread: only the text crosses threads, the panel is changed on the UI
// thread, in the order the lines were added on each thread. The panel is deleted on the UI
// thread (with the main window) while workers may still write, so only the UI thread looks at
// it: the lines travel through a context object of the console's own.
//
// Lines wait in a bounded queue; one queued call at a time takes all of them to the panel, at
// most one batch each kDrainInterval (a line after a quiet spell shows at once). When lines come
// faster than the UI thread takes them, the oldest waiting ones are dropped and the next batch
// starts with a line saying how many: a flood from any thread costs the UI thread one log's
// worth of lines per interval, and memory stays bounded.

#include "core/console/ConsoleLineTexts.h"
#include "core/console/ConsolePanel.h"
#include "core/console/MessageType.h"
#include "utility/OutputConsole.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstddef>
#include <memory>

class QTimer;
class QWidget;

namespace gantrel::core::console {

class ConsolePanel;

class FXOutputConsole : public utility::OutputConsole
{
public:
    // Lines waiting for the UI thread, at most; beyond it the oldest waiting line is dropped.
    static constexpr std::size_t kQueueCapacity = 1000;
    // The shortest time between two batches: laying out a log whose 200 lines all changed takes
    // the UI thread tens of milliseconds, which must not follow each other without a pause.
    static constexpr std::chrono::milliseconds kDrainInterval{100};

    // Builds the panel; call on the UI thread. With `texts`, the lines are shown in the user's
    // language where a key gives them.
    explicit FXOutputConsole(bool debug, std::shared_ptr<const ConsoleLineTexts> texts = {});
    ~FXOutputConsole() override;

    bool isDebug() const override { return m_debug; }
    void printError(const QString& text) override { addConsoleText(text, MessageType::ERROR); }
    void printMessage(const QString& text) override { addConsoleText(text, MessageType::PRINT); }
    void printWarning(const QString& text) override { addConsoleText(text, MessageType::WARNING); }
    // Debug lines are muted, whatever their level: the error colour is kept for real errors.
    void printDebug(const QString& line, DebugKind) override { addConsoleText(line, MessageType::DEBUG); }

    // "> " + text ("null" for a null text), queued for the panel.
    void addConsoleText(const QString& text, MessageType kind);
    // Lines queued and not yet taken by the UI thread.
    std::size_t queuedLines() const;
    void toggleState();
    // The panel; the main window makes it the only child of its console area.
    ConsolePanel* getConsoleNode() const { return m_panel; }

private:
    class Queue;
    // On the UI thread: the queued lines to the panel now, or when the interval has passed.
    void drainSoon();
    void drainNow();

    const bool m_debug;
    const std::shared_ptr<const ConsoleLineTexts> m_texts;
    QPointer<ConsolePanel> m_panel;
    const std::unique_ptr<Queue> m_queue; // the lines on their way to the UI thread
    // Lives on the UI thread as long as the console; the receiver of the posted lines (and with
    // it go the calls not run yet).
    const std::unique_ptr<QObject> m_context;
    QTimer* m_drainTimer = nullptr;                    // a child of m_context
    std::chrono::steady_clock::time_point m_lastDrain; // UI thread only
};

} // namespace gantrel::core::console
