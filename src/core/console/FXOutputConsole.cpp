#include "core/console/FXOutputConsole.h"

#include "core/console/ConsolePanel.h"

#include <QMetaObject>

namespace gantrel::core::console {

FXOutputConsole::FXOutputConsole(bool debug, std::shared_ptr<const ConsoleLineTexts> texts)
    : m_debug(debug), m_texts(std::move(texts)), m_panel(new ConsolePanel), m_context(std::make_unique<QObject>())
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
    const QString shown = text.isNull() ? QStringLiteral("null") : m_texts ? m_texts->translate(text) : text;
    const QString line = QStringLiteral("> ") + shown;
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
