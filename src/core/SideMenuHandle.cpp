#include "core/SideMenuHandle.h"

#include "core/helpers/IconFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace gantrel::core {

SideMenuHandle::SideMenuHandle(const QString& glyphName, const QString& title, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sideMenuHandle"));
    setProperty("styleClass", QStringLiteral("sidemenu-label bold"));
    setMinimumHeight(35);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_iconStack = new QWidget(this);
    m_iconStack->setFixedSize(32, 32);
    auto* icon = new QLabel(helpers::IconFont::glyph(glyphName), m_iconStack);
    icon->setObjectName(QStringLiteral("sideMenuIcon"));
    icon->setProperty("iconFont", true);
    icon->setFont(helpers::IconFont::font(28));
    icon->setGeometry(0, 0, 32, 32);
    icon->setAlignment(Qt::AlignCenter);
    m_badge = new QWidget(m_iconStack);
    m_badge->setObjectName(QStringLiteral("sideMenuBadge"));
    m_badge->setGeometry(20, 20, 12, 12); // the window's style sheet paints it by its name
    m_badge->hide();

    m_text = new QLabel(title, this);
    m_text->setObjectName(QStringLiteral("sideMenuText"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_iconStack);
    layout->addWidget(m_text, 1);
}

void SideMenuHandle::setActive(bool active)
{
    setProperty("active", active);
    style()->unpolish(this);
    style()->polish(this);
    for (QWidget* w : findChildren<QWidget*>()) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

bool SideMenuHandle::isActive() const
{
    return property("active").toBool();
}

void SideMenuHandle::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit released();
}

} // namespace gantrel::core
