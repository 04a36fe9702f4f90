#pragma once
// Turns an editable combo box into a type-ahead filter: each keystroke narrows the item list to
// the items whose text contains what was typed (case-insensitive); deleting widens it again.

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>

class QKeyEvent;

namespace gantrel::core::helpers::ui {

class AutoCompleteComboBoxListener : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the combo box (which it makes editable) and lives as its child.
    explicit AutoCompleteComboBoxListener(QComboBox* comboBox);

    // Key-released handler.
    void handle(QKeyEvent* event);
    void moveCaret(int textLength);

    const QStringList& data() const { return m_data; }
    // Replaces the source list the typed text narrows.
    void setData(QStringList data) { m_data = std::move(data); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_comboBox;  // the parent: lives longer than this listener
    QObject* m_comboObject; // the same object, compared while it is being destroyed
    QStringList m_data;
    std::int32_t m_caretPos = 0;
    bool m_moveCaretToPos = false;
};

} // namespace gantrel::core::helpers::ui
