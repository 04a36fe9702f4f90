#pragma once
// A page's entry in the side menu: the page's icon with a notice badge at its bottom right,
// then its title. Emits released() on a mouse-button release.

#include <QFrame>

class QLabel;

namespace gantrel::core {

class SideMenuHandle : public QFrame
{
    Q_OBJECT
public:
    SideMenuHandle(const QString& glyphName, const QString& title, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    QWidget* iconStack() const { return m_iconStack; }
    // The red notice dot; hidden unless a notice shows it.
    QWidget* badge() const { return m_badge; }
    // The "active" style state (the page shown in the main window).
    void setActive(bool active);
    bool isActive() const;

signals:
    void released();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QWidget* m_iconStack = nullptr;
    QWidget* m_badge = nullptr;
};

} // namespace gantrel::core
