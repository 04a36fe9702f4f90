#include "core/controllers/ProgressBarListener.h"

#include "utility/OutputConsole.h"

namespace gantrel::core::controllers {

ProgressBarListener::ProgressBarListener(std::shared_ptr<WindowPoster> poster, std::function<void(double)> show)
    : m_poster(std::move(poster)), m_show(std::move(show))
{
}

void ProgressBarListener::updateProgress(double fraction)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_throttle.pass(fraction))
            return;
    }
    m_poster->post([show = m_show, fraction] { show(fraction); });
}

void ProgressBarListener::updateFinished(bool complete)
{
    utility::OutputConsole::toStandardOutput(complete ? QStringLiteral("true") : QStringLiteral("false"));
}

void ProgressBarListener::reset()
{
    std::lock_guard lock(m_mutex);
    m_throttle.reset();
}

double ProgressBarListener::lastNotified() const
{
    std::lock_guard lock(m_mutex);
    return m_throttle.last();
}

} // namespace gantrel::core::controllers
