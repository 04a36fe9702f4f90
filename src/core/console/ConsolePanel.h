#pragma once
// The on-screen console's panel along the bottom of the main window: collapsed, a one-line bar
// with the latest line; expanded, a scrolling log of the last 200 lines. UI thread only.

#include "core/console/MessageType.h"

#include <QWidget>

#include <span>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace gantrel::core::console {

class ConsolePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 200;

    struct Line
    {
        QString text;
        MessageType kind = MessageType::PRINT;
    };

    explicit ConsolePanel(QWidget* parent = nullptr);

    // Shows the line in the bar and appends it to the log, keeping the newest 200.
    void addLine(const QString& text, MessageType kind);
    // The same for a batch, oldest first: the bar shows the last, and only the newest 200 of
    // the batch are made into log lines (the older ones would go out of the log at once).
    void addLines(std::span<const Line> lines);
    void toggleState();
    bool isExpanded() const;

    // For tests and the main window.
    QLabel* barLabel() const { return m_barLabel; }
    QStringList logLines() const;
    QPushButton* toggleButton() const { return m_toggle; }
    static const char* styleKind(MessageType kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    QWidget* m_bar = nullptr;
    QLabel* m_barLabel = nullptr;
    QScrollArea* m_logView = nullptr;
    QWidget* m_logBox = nullptr;
    QVBoxLayout* m_logLayout = nullptr;
    QPushButton* m_toggle = nullptr;
};

} // namespace gantrel::core::console
