#include "basic/controllers/LogFilterChip.h"

#include "core/helpers/ui/MaterialIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace gantrel::basic::controllers {

LogFilterChip::LogFilterChip(QString name, LogFilters::FilterPtr filter, std::function<void(const QString&)> onClose)
    : m_name(std::move(name)), m_filter(std::move(filter)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("filterChip"));
    setFixedWidth(200);
    m_label = new QLabel(m_filter ? m_filter->getDescription() : QString(), this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setStyleSheet(QStringLiteral("border: 1px solid black; background: white; padding: 2px;"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    m_close = new core::helpers::ui::MaterialIcon(QStringLiteral("CLOSE"), QColor(QStringLiteral("#f50303")), 16, this);
    m_close->setObjectName(QStringLiteral("filterChipClose"));
    m_close->raise();
}

void LogFilterChip::setFilter(LogFilters::FilterPtr filter)
{
    m_filter = std::move(filter);
    const QString text = m_filter ? m_filter->getDescription() : QString();
    if (m_label->text() != text)
        m_label->setText(text);
}

void LogFilterChip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_close->adjustSize();
    m_close->move(width() - m_close->width(), 0);
    m_close->raise();
}

void LogFilterChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_close->geometry().contains(event->position().toPoint())) {
        if (m_onClose)
            m_onClose(m_name);
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace gantrel::basic::controllers
