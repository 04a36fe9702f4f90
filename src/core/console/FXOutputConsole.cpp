#include "core/console/FXOutputConsole.h"

#include "core/console/ConsolePanel.h"

#include <QMetaObject>

namespace gantrel::core::console {

FXOutputConsole::FXOutputConsole(bool debug)
    : m_debug(debug), m_panel(new ConsolePanel), m_context(std::make_unique<QObject>())
{
}

FXOutputConsole::~FXOutputConsole()
{
    // The panel normally lives in the main window, which deletes it; a panel never placed is ours.
    if (m_panel && !m_panel->parent())
        m_panel->deleteLater();
}

void FXOutputConsole::addConsoleText(const QString& text, MessageType kind)
{
    const QString line = QStringLiteral("> ") + (text.isNull() ? QStringLiteral("null") : text);
    // Copying the guard and asking whether it is empty are safe on any thread; its object is
    // reached only on the UI thread, where it is deleted.
    const QPointer<ConsolePanel> panel = m_panel;
    if (panel.isNull())
        return;
    QMetaObject::invokeMethod(
        m_context.get(),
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
