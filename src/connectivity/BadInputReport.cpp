#include "connectivity/BadInputReport.h"

#include "connectivity/CANif.h"

#include <algorithm>
#include <string_view>

namespace gantrel::connectivity {

namespace {

void writeItem(ConsoleLine& line, BadInputReport::Form form, std::span<const std::uint8_t> bytes)
{
    if (form == BadInputReport::Form::Hex)
        line << CANif::byteArray2Hex(bytes);
    else
        line << std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

BadInputReport::BadInputReport(const char* source, const char* unit, ConsoleLine::Kind kind, Form form,
                               std::chrono::milliseconds period)
    : m_source(source), m_unit(unit), m_kind(kind), m_form(form), m_period(period)
{
}

void BadInputReport::note(const char* what, std::span<const std::uint8_t> item, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    if (m_pending == 0 && (!m_printed || now - m_lastLine >= m_period)) {
        // The first after a quiet period: its own line, as a single bad item always was.
        m_printed = true;
        m_lastLine = now;
        ConsoleLine line(m_kind);
        line << what;
        writeItem(line, m_form, item);
        return;
    }
    if (m_pending++ == 0) {
        m_firstWhat = what;
        m_firstSize = item.size();
        std::copy_n(item.begin(), std::min(item.size(), m_first.size()), m_first.begin());
    }
    if (now - m_lastLine >= m_period) {
        m_lastLine = now;
        printCountLocked();
    }
}

void BadInputReport::tick(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    if (m_pending > 0 && now - m_lastLine >= m_period) {
        m_lastLine = now;
        printCountLocked();
    }
}

void BadInputReport::flush()
{
    std::lock_guard lock(m_mutex);
    if (m_pending > 0) {
        m_lastLine = Clock::now();
        printCountLocked();
    }
}

std::size_t BadInputReport::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void BadInputReport::printCountLocked()
{
    {
        ConsoleLine line(m_kind);
        line << m_source << ": " << m_pending << " more bad " << m_unit << (m_pending == 1 ? "" : "s")
             << " dropped; the first of them: " << m_firstWhat;
        writeItem(line, m_form, std::span<const std::uint8_t>(m_first.data(), std::min(m_firstSize, m_first.size())));
        if (m_firstSize > m_first.size())
            line << "...";
    }
    m_pending = 0;
    m_firstSize = 0;
}

} // namespace gantrel::connectivity
