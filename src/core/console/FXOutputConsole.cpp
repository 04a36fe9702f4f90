#include "core/console/FXOutputConsole.h"

#include "core/console/ConsolePanel.h"

#include <QMetaObject>

namespace gantrel::core::console {

FXOutputConsole::FXOutputConsole(bool debug) : m_debug(debug), m_panel(new ConsolePanel) {}

FXOutputConsole::~FXOutputConsole()
{
    // The panel normally lives in the main window, which deletes it; a panel never placed is ours.
    if (m_panel && !m_panel->parent())
        m_panel->deleteLater();
}

void FXOutputConsole::addConsoleText(const QString& text, MessageType kind)
{
    const QString line = QStringLiteral("> ") + (text.isNull() ? QStringLiteral("null") : text);
    QPointer<ConsolePanel> panel = m_panel;
    if (!panel)
        return;
    QMetaObject::invokeMethod(
        panel.data(),
        [panel, line, kind] {
            if (panel)
                panel->addLine(line, kind);
        },
        Qt::QueuedConnection);
}

void FXOutputConsole::toggleState()
{
    if (m_panel)
        m_panel->toggleState();
}

} // namespace gantrel::core::console
