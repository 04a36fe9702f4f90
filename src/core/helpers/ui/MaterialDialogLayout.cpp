#include "core/helpers/ui/MaterialDialogLayout.h"

#include <QVBoxLayout>

#include <cmath>

namespace gantrel::core::helpers::ui {

MaterialDialogLayout::MaterialDialogLayout(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_heading(new QWidget(this))
    , m_body(new QWidget(this))
    , m_actions(new QWidget(this))
{
    m_layout->setSpacing(0);
    for (QWidget* area : {m_heading, m_body, m_actions}) {
        area->setFixedHeight(0);
        m_layout->addWidget(area);
    }
    setPadding(24);
}

void MaterialDialogLayout::setPadding(double padding)
{
    const int p = static_cast<int>(std::lround(padding));
    m_layout->setContentsMargins(p, p, p, p);
}

void MaterialDialogLayout::clearOwnChildren()
{
    for (QWidget** area : {&m_heading, &m_body, &m_actions}) {
        if (*area != nullptr) {
            m_layout->removeWidget(*area);
            delete *area;
            *area = nullptr;
        }
    }
}

void MaterialDialogLayout::addChild(QWidget* child)
{
    m_layout->addWidget(child);
    child->show();
}

QList<QWidget*> MaterialDialogLayout::childWidgets() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (QWidget* w = m_layout->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

} // namespace gantrel::core::helpers::ui
