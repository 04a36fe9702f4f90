#pragma once
// Sets the process time zone (TZ) for a scope and puts the previous one back on leaving it.
#include <cstdlib>
#include <ctime>
#include <string>

namespace gantrel::utility::test {

class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::string m_old;
};

} // namespace gantrel::utility::test
