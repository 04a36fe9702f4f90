#include "connectivity/ConsoleLine.h"

#include "utility/OutputConsole.h"

namespace gantrel::connectivity {

ConsoleLine::~ConsoleLine()
{
    try {
        const QString text = QString::fromStdString(m_text.str());
        if (m_kind == Kind::Error)
            utility::OutputConsole::error(text);
        else
            utility::OutputConsole::message(text);
    } catch (...) {
        // A diagnostic line that cannot be written is lost; it must not end the caller.
    }
}

ConsoleLine& ConsoleLine::operator<<(const QString& text)
{
    m_text << text.toStdString();
    return *this;
}

} // namespace gantrel::connectivity
