#include "core/console/ConsolePanel.h"

#include "core/helpers/IconFont.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace gantrel::core::console {

namespace {

QLabel* makeLine(const QString& text, MessageType kind, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("consoleKind", QString::fromLatin1(ConsolePanel::styleKind(kind)));
    label->setObjectName(QStringLiteral("consoleText"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

const char* ConsolePanel::styleKind(MessageType kind)
{
    switch (kind) {
    case MessageType::WARNING:
        return "warning";
    case MessageType::ERROR:
        return "error";
    case MessageType::DEBUG:
        return "debug";
    case MessageType::PRINT:
        break;
    }
    return "print";
}

ConsolePanel::ConsolePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("consoleRoot"));
    setAttribute(Qt::WA_StyledBackground, true);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("consoleBar"));
    auto* barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(50, 0, 0, 0);
    m_barLabel = makeLine(QString(), MessageType::PRINT, m_bar);
    barLayout->addWidget(m_barLabel);
    m_bar->installEventFilter(this);
    m_barLabel->installEventFilter(this);

    m_logView = new QScrollArea(this);
    m_logView->setObjectName(QStringLiteral("consoleLog"));
    m_logView->setWidgetResizable(true);
    m_logView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_logView->setFrameShape(QFrame::NoFrame);
    m_logBox = new QWidget;
    m_logBox->setObjectName(QStringLiteral("consoleLogBox"));
    m_logLayout = new QVBoxLayout(m_logBox);
    m_logLayout->setContentsMargins(50, 0, 0, 0);
    m_logLayout->setSpacing(10);
    m_logLayout->addStretch(1);
    m_logView->setWidget(m_logBox);
    m_logBox->installEventFilter(this);
    m_logView->hide();
    // Keep the newest line in view after every layout pass.
    connect(m_logView->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { m_logView->verticalScrollBar()->setValue(max); });

    m_toggle = new QPushButton(helpers::IconFont::glyph(QStringLiteral("ARROW_DROP_UP")), this);
    m_toggle->setObjectName(QStringLiteral("consoleToggle"));
    m_toggle->setProperty("iconFont", true);
    m_toggle->setFont(helpers::IconFont::font(20));
    m_toggle->setFlat(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setFixedSize(28, 28);
    connect(m_toggle, &QPushButton::clicked, this, &ConsolePanel::toggleState);
    placeChildren();
}

void ConsolePanel::addLine(const QString& text, MessageType kind)
{
    const Line line{text, kind};
    addLines(std::span<const Line>(&line, 1));
}

void ConsolePanel::addLines(std::span<const Line> lines)
{
    if (lines.empty())
        return;
    const Line& latest = lines.back();
    m_barLabel->setText(latest.text);
    m_barLabel->setProperty("consoleKind", QString::fromLatin1(styleKind(latest.kind)));
    m_barLabel->style()->unpolish(m_barLabel);
    m_barLabel->style()->polish(m_barLabel);
    const auto kept = lines.last(std::min(lines.size(), static_cast<std::size_t>(MAX_LINES)));
    for (const Line& line : kept) {
        // The stretch stays the last item; lines go before it. A full log hands its oldest
        // label over to the new line: a flood costs no widgets made and destroyed.
        QLabel* label = nullptr;
        if (m_logLayout->count() - 1 >= MAX_LINES) {
            QLayoutItem* oldest = m_logLayout->takeAt(0);
            label = qobject_cast<QLabel*>(oldest->widget());
            delete oldest;
        }
        if (label) {
            label->setText(line.text);
            const QString kind = QString::fromLatin1(styleKind(line.kind));
            if (label->property("consoleKind").toString() != kind) {
                label->setProperty("consoleKind", kind);
                label->style()->unpolish(label);
                label->style()->polish(label);
            }
        } else {
            label = makeLine(line.text, line.kind, m_logBox);
        }
        m_logLayout->insertWidget(m_logLayout->count() - 1, label);
    }
}

QStringList ConsolePanel::logLines() const
{
    QStringList lines;
    for (int i = 0; i < m_logLayout->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(m_logLayout->itemAt(i)->widget()))
            lines << label->text();
    return lines;
}

bool ConsolePanel::isExpanded() const
{
    return !m_logView->isHidden();
}

void ConsolePanel::toggleState()
{
    const bool expand = !isExpanded();
    m_logView->setVisible(expand);
    m_bar->setVisible(!expand);
    m_toggle->setText(
        helpers::IconFont::glyph(expand ? QStringLiteral("ARROW_DROP_DOWN") : QStringLiteral("ARROW_DROP_UP")));
    // The main window's console strip grows with the expanded log.
    setMinimumHeight(expand ? 200 : 50);
    placeChildren();
}

bool ConsolePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_bar || watched == m_barLabel || watched == m_logBox)) {
        toggleState();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ConsolePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void ConsolePanel::placeChildren()
{
    m_bar->setGeometry(0, 0, width(), height());
    m_logView->setGeometry(0, 0, width(), qMax(0, height() - 15));
    m_toggle->move(width() - 17 - m_toggle->width(), height() - 12 - m_toggle->height());
    m_toggle->raise();
}

} // namespace gantrel::core::console
