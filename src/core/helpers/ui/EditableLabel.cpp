#include "core/helpers/ui/EditableLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace gantrel::core::helpers::ui {

EditableLabel::EditableLabel(QWidget* parent) : EditableLabel(QString(), parent) {}

EditableLabel::EditableLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_textField(new QLineEdit(this))
{
    setTextFormat(Qt::PlainText);
    m_textField->hide();
    m_textField->installEventFilter(this);
}

void EditableLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second click of a pair as a double click; a third click is a plain press.
    if (event->button() == Qt::LeftButton)
        toTextField();
    QLabel::mouseDoubleClickEvent(event);
}

bool EditableLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textField) {
        if (event->type() == QEvent::FocusOut) {
            toLabel();
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                toLabel();
            } else if (key == Qt::Key_Escape) {
                m_textField->setText(m_backup);
                toLabel();
            }
        }
    }
    return QLabel::eventFilter(watched, event);
}

void EditableLabel::toTextField()
{
    if (m_editing)
        return;
    m_editing = true;
    const int w = std::max(100, width() + 20);
    m_textField->setFixedSize(w, std::max(height(), m_textField->sizeHint().height()));
    m_backup = text();
    m_textField->setText(m_backup);
    m_savedMinimumWidth = minimumWidth();
    setMinimumWidth(w);
    resize(std::max(width(), w), height());
    m_textField->move(0, 0);
    m_textField->show();
    setText(QString());
    m_textField->setFocus(Qt::OtherFocusReason);
}

void EditableLabel::toLabel()
{
    if (m_editing) {
        m_editing = false;
        setMinimumWidth(m_savedMinimumWidth);
        m_textField->hide();
    }
    setText(m_textField->text());
}

} // namespace gantrel::core::helpers::ui
