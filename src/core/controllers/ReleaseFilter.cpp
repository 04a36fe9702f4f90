#include "core/controllers/ReleaseFilter.h"

#include <QEvent>

namespace gantrel::core::controllers {

ReleaseFilter::ReleaseFilter(QObject* parent, std::function<void()> action)
    : QObject(parent), m_action(std::move(action))
{
}

bool ReleaseFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        m_action();
    return QObject::eventFilter(watched, event);
}

} // namespace gantrel::core::controllers
