#pragma once
// A label that turns into a text field on double click; Enter or focus loss commits the edit,
// Escape restores the text it had.

#include <QLabel>
#include <QLineEdit>

namespace gantrel::core::helpers::ui {

class EditableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit EditableLabel(QWidget* parent = nullptr);
    explicit EditableLabel(const QString& text, QWidget* parent = nullptr);

    void toTextField();
    void toLabel();

    // Editing exactly while the text field is shown in place of the text.
    bool isEditing() const { return m_editing; }
    QLineEdit* textField() const { return m_textField; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_textField;
    QString m_backup;
    bool m_editing = false;
    int m_savedMinimumWidth = 0;
};

} // namespace gantrel::core::helpers::ui
