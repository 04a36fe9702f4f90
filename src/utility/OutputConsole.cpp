#include "utility/OutputConsole.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

namespace gantrel::utility {

namespace {

struct Slot
{
    std::mutex mutex;
    std::shared_ptr<OutputConsole> console;
};

Slot& slot()
{
    static Slot s;
    return s;
}

QString typeName(const OutputConsole& console)
{
    const char* mangled = typeid(console).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

QString debugLine(const QString& text)
{
    return QStringLiteral("Debug>> ") + (text.isNull() ? QStringLiteral("null") : text);
}

void writeLine(std::FILE* stream, const QString& line)
{
    // One write per line, so that lines of different threads do not interleave.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

OutputConsole::~OutputConsole() = default;

void OutputConsole::writeStandardOutput(const QString& line)
{
    writeLine(stdout, line);
}

void OutputConsole::writeStandardError(const QString& line)
{
    writeLine(stderr, line);
}

void OutputConsole::printDebug(const QString& line, DebugKind kind)
{
    switch (kind) {
    case DebugKind::ERROR:
        printError(line);
        break;
    case DebugKind::WARNING:
        printWarning(line);
        break;
    case DebugKind::MESSAGE:
        printMessage(line);
        break;
    }
}

void OutputConsole::debugError(const QString& text)
{
    if (!isDebug())
        return;
    const QString line = debugLine(text);
    printDebug(line, DebugKind::ERROR);
    writeStandardError(line);
}

void OutputConsole::debugMessage(const QString& text)
{
    if (!isDebug())
        return;
    const QString line = debugLine(text);
    printDebug(line, DebugKind::MESSAGE);
    writeStandardOutput(line);
}

void OutputConsole::debugWarning(const QString& text)
{
    if (!isDebug())
        return;
    const QString line = debugLine(text);
    printDebug(line, DebugKind::WARNING);
    writeStandardOutput(line);
}

void OutputConsole::init(std::shared_ptr<OutputConsole> console)
{
    std::shared_ptr<OutputConsole> installed;
    {
        std::lock_guard lock(slot().mutex);
        if (!slot().console) {
            slot().console = std::move(console);
            return;
        }
        installed = slot().console;
    }
    // Reported outside the lock: the console may call back into the facade.
    installed->printError(QStringLiteral("Output Console is already instantiated ") + typeName(*installed));
}

std::shared_ptr<OutputConsole> OutputConsole::instance()
{
    std::lock_guard lock(slot().mutex);
    return slot().console;
}

void OutputConsole::error(const QString& text)
{
    if (const auto console = instance())
        console->printError(text);
    else
        writeLine(stderr, text);
}

void OutputConsole::debug(const QString& text)
{
    if (const auto console = instance())
        console->debugMessage(text);
}

void OutputConsole::message(const QString& text)
{
    if (const auto console = instance())
        console->printMessage(text);
    else
        writeLine(stdout, text);
}

void OutputConsole::warning(const QString& text)
{
    if (const auto console = instance())
        console->printWarning(text);
    else
        writeLine(stdout, QStringLiteral("Warning: ") + text);
}

void OutputConsole::toStandardOutput(const QString& line)
{
    if (const auto console = instance())
        console->writeStandardOutput(line);
    else
        writeLine(stdout, line);
}

void OutputConsole::toStandardError(const QString& line)
{
    if (const auto console = instance())
        console->writeStandardError(line);
    else
        writeLine(stderr, line);
}

void OutputConsole::resetForTesting()
{
    std::shared_ptr<OutputConsole> old;
    std::lock_guard lock(slot().mutex);
    old.swap(slot().console);
}

} // namespace gantrel::utility
