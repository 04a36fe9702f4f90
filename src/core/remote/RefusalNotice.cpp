#include "core/remote/RefusalNotice.h"

namespace gantrel::core::remote {

std::optional<RefusalNotice::Told> RefusalNotice::refused(std::size_t count, Clock::time_point now)
{
    if (count == 0)
        return std::nullopt;
    m_held += count;
    // The console hears of the run this refusal belongs to, also when it is told later.
    m_heldConsole = m_heldConsole || m_consoleArmed;
    m_consoleArmed = false;
    if (m_lastTold && now - *m_lastTold < PERIOD)
        return std::nullopt;
    return tell(now);
}

std::optional<RefusalNotice::Told> RefusalNotice::takeDue(Clock::time_point now)
{
    if (m_held == 0 || (m_lastTold && now - *m_lastTold < PERIOD))
        return std::nullopt;
    return tell(now);
}

std::optional<RefusalNotice::Clock::time_point> RefusalNotice::nextDue() const
{
    if (m_held == 0)
        return std::nullopt;
    return m_lastTold ? *m_lastTold + PERIOD : Clock::time_point{};
}

RefusalNotice::Told RefusalNotice::tell(Clock::time_point now)
{
    Told told{m_held, m_heldConsole};
    m_held = 0;
    m_heldConsole = false;
    m_lastTold = now;
    return told;
}

} // namespace gantrel::core::remote
