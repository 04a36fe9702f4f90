#pragma once
// One diagnostic line of the connectivity layer, built with << and handed to the console
// facade (utility::OutputConsole) as a whole when the expression ends:
//     ConsoleLine::error() << "Device " << name << " not found";
// Error lines go to the console's error output, message lines to its message output (standard
// error and standard output while no console is installed). Not for the per-frame paths.
#include <QString>

#include <sstream>
#include <string>
#include <string_view>

namespace gantrel::connectivity {

class ConsoleLine
{
public:
    enum class Kind { Message, Error };

    explicit ConsoleLine(Kind kind) : m_kind(kind) {}
    ~ConsoleLine();
    ConsoleLine(const ConsoleLine&) = delete;
    ConsoleLine& operator=(const ConsoleLine&) = delete;

    static ConsoleLine message() { return ConsoleLine(Kind::Message); }
    static ConsoleLine error() { return ConsoleLine(Kind::Error); }

    template <typename T>
    ConsoleLine& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }
    ConsoleLine& operator<<(const QString& text);

private:
    const Kind m_kind;
    std::ostringstream m_text;
};

} // namespace gantrel::connectivity
