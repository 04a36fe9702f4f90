#include "core/helpers/ui/BubbleTooltip.h"

#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace gantrel::core::helpers::ui {

BubbleTooltip::BubbleTooltip(const QString& text) : BubbleTooltip(text, Timings{}) {}

BubbleTooltip::BubbleTooltip(const QString& text, Timings timings)
    : QLabel(text, nullptr, Qt::ToolTip | Qt::FramelessWindowHint), m_timings(timings)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("bubbleTooltip"));
    // Padding 10 10 35 10 leaves room for the pointer below the text; 16 px text.
    setContentsMargins(10, 10, 10, 35);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    m_showTimer.setSingleShot(true);
    m_hideTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, [this] { showAt(m_anchor); });
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void BubbleTooltip::install(QWidget* target)
{
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (target != nullptr)
        target->installEventFilter(this);
}

void BubbleTooltip::showAt(const QPoint& globalPoint)
{
    adjustSize();
    move(globalPoint.x(), globalPoint.y() - height());
    show();
    m_hideTimer.start(m_timings.showDurationMs);
}

bool BubbleTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target.data()) {
        if (event->type() == QEvent::Enter) {
            m_anchor = QCursor::pos();
            m_showTimer.start(m_timings.showDelayMs);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            m_showTimer.stop();
            hide();
        }
    }
    return QLabel::eventFilter(watched, event);
}

void BubbleTooltip::paintEvent(QPaintEvent* event)
{
    // The 24 x 23 outline stretched over the widget.
    QPainterPath path;
    path.moveTo(24, 1);
    path.lineTo(0, 1);
    path.lineTo(0, 17.981);
    path.lineTo(4, 17.981);
    path.lineTo(4, 23);
    path.lineTo(11, 17.981);
    path.lineTo(24, 17.981);
    path.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width() / 24.0, height() / 23.0);
    painter.fillPath(path, QColor(0x61, 0x61, 0x61, 0xee));
    painter.end();
    QLabel::paintEvent(event);
}

} // namespace gantrel::core::helpers::ui
