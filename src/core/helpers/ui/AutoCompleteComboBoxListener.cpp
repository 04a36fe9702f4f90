#include "core/helpers/ui/AutoCompleteComboBoxListener.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

namespace gantrel::core::helpers::ui {

AutoCompleteComboBoxListener::AutoCompleteComboBoxListener(QComboBox* comboBox)
    : QObject(comboBox), m_comboBox(comboBox), m_comboObject(comboBox)
{
    for (int i = 0; i < comboBox->count(); ++i)
        m_data.append(comboBox->itemText(i));
    comboBox->setEditable(true);
    // Typing must not pick an item by itself; the filter decides what is listed.
    comboBox->setInsertPolicy(QComboBox::NoInsert);
    comboBox->setCompleter(nullptr);
    comboBox->installEventFilter(this);
}

bool AutoCompleteComboBoxListener::eventFilter(QObject* watched, QEvent* event)
{
    // Key events reach the combo box first (it hands them to its editor); act there only once.
    if (watched == m_comboObject) {
        if (event->type() == QEvent::KeyPress)
            m_comboBox->hidePopup();
        else if (event->type() == QEvent::KeyRelease)
            handle(static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

void AutoCompleteComboBoxListener::handle(QKeyEvent* event)
{
    QLineEdit* editor = m_comboBox->lineEdit();
    if (editor == nullptr)
        return;
    const int key = event->key();
    if (key == Qt::Key_Up) {
        m_caretPos = -1;
        moveCaret(static_cast<int>(editor->text().size()));
        return;
    }
    if (key == Qt::Key_Down) {
        if (!m_comboBox->view()->isVisible())
            m_comboBox->showPopup();
        m_caretPos = -1;
        moveCaret(static_cast<int>(editor->text().size()));
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        m_moveCaretToPos = true;
        m_caretPos = editor->cursorPosition();
    }
    if (key == Qt::Key_Right || key == Qt::Key_Left || (event->modifiers() & Qt::ControlModifier) || key == Qt::Key_Home
        || key == Qt::Key_End || key == Qt::Key_Tab)
        return;

    const QString t = editor->text();
    const QString typed = t.toLower();
    QStringList kept;
    for (const QString& item : m_data) {
        if (item.toLower().contains(typed))
            kept.append(item);
    }
    {
        const QSignalBlocker blocker(m_comboBox);
        m_comboBox->clear();
        m_comboBox->addItems(kept);
        m_comboBox->setCurrentIndex(-1);
    }
    editor->setText(t);
    if (!m_moveCaretToPos)
        m_caretPos = -1;
    moveCaret(static_cast<int>(t.size()));
    if (!kept.isEmpty())
        m_comboBox->showPopup();
}

void AutoCompleteComboBoxListener::moveCaret(int textLength)
{
    if (QLineEdit* editor = m_comboBox->lineEdit())
        editor->setCursorPosition(m_caretPos == -1 ? textLength : m_caretPos);
    m_moveCaretToPos = false;
}

} // namespace gantrel::core::helpers::ui
