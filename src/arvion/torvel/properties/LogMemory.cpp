#include "arvion/torvel/properties/LogMemory.h"

#include "arvion/torvel/properties/AnswerReader.h"
#include "utility/OutputConsole.h"

#include <algorithm>

namespace gantrel::arvion::torvel::properties {

bool LogMemory::decodeNumberOfLogs(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kCountPayloadSize))
        return false;
    setNumberOfLogs(r.u16(0));
    return true;
}

bool LogMemory::decodeLog(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kLogPayloadSize))
        return false;
    addLog(Log{r.u16(42)});
    return true;
}

void LogMemory::addLog(const Log& log)
{
    bool known = false;
    {
        std::lock_guard lock(m_mutex);
        m_logs.insert_or_assign(log.number, log);
        known = m_numberOfLogs > 0;
        if (known)
            m_progress.store(std::min(1.0, static_cast<double>(m_logs.size()) / m_numberOfLogs));
    }
    if (known)
        fireChanged();
}

void LogMemory::setNumberOfLogs(std::int32_t count)
{
    {
        std::lock_guard lock(m_mutex);
        m_numberOfLogs = count;
        m_progress.store(0.0);
    }
    fireChanged();
    utility::OutputConsole::message(QStringLiteral("Number of logs in memory: %1").arg(count));
}

void LogMemory::reset()
{
    std::lock_guard lock(m_mutex);
    m_numberOfLogs = 0;
    m_progress.store(0.0);
}

std::map<std::int32_t, LogMemory::Log> LogMemory::getLogs() const
{
    std::lock_guard lock(m_mutex);
    return m_logs;
}

std::int32_t LogMemory::getNumberOfLogs() const
{
    std::lock_guard lock(m_mutex);
    return m_numberOfLogs;
}

} // namespace gantrel::arvion::torvel::properties
