#pragma once
// The content layout of a material dialog: heading, body and action areas stacked in a column,
// with an inner padding; further children are appended below them.

#include <QWidget>

class QVBoxLayout;

namespace gantrel::core::helpers::ui {

class MaterialDialogLayout : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialDialogLayout(QWidget* parent = nullptr);

    QWidget* heading() const { return m_heading; }
    QWidget* body() const { return m_body; }
    QWidget* actions() const { return m_actions; }

    void setPadding(double padding);
    // Removes the layout's own heading, body and action areas.
    void clearOwnChildren();
    void addChild(QWidget* child);
    QList<QWidget*> childWidgets() const;

private:
    QVBoxLayout* m_layout;
    QWidget* m_heading;
    QWidget* m_body;
    QWidget* m_actions;
};

} // namespace gantrel::core::helpers::ui
