#pragma once
// Turns a mouse release on a watched widget (a file row, a selectable box) into an action of its
// window. Child of the window; the event goes on to the widget as usual.
#include <QObject>

#include <functional>

class QEvent;

namespace gantrel::core::controllers {

class ReleaseFilter : public QObject
{
public:
    ReleaseFilter(QObject* parent, std::function<void()> action);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_action;
};

} // namespace gantrel::core::controllers
