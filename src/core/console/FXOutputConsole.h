#pragma once
// The on-screen console installed as the process's utility::OutputConsole. The print operations
// may be called from any thread: only the text crosses threads, the panel is changed on the UI
// thread, in the order the lines were added on each thread. The panel is deleted on the UI
// thread (with the main window) while workers may still write, so only the UI thread looks at
// it: the lines travel through a context object of the console's own.

#include "core/console/ConsoleLineTexts.h"
#include "core/console/ConsolePanel.h"
#include "core/console/MessageType.h"
#include "utility/OutputConsole.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace gantrel::core::console {

class ConsolePanel;

class FXOutputConsole : public utility::OutputConsole
{
public:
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

    // "> " + text ("null" for a null text), posted to the panel.
    void addConsoleText(const QString& text, MessageType kind);
    void toggleState();
    // The panel; the main window makes it the only child of its console area.
    ConsolePanel* getConsoleNode() const { return m_panel; }

private:
    const bool m_debug;
    const std::shared_ptr<const ConsoleLineTexts> m_texts;
    QPointer<ConsolePanel> m_panel;
    // Lives on the UI thread as long as the console; the receiver of the posted lines.
    const std::unique_ptr<QObject> m_context;
};

} // namespace gantrel::core::console
