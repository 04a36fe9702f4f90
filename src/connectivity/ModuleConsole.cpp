#include "connectivity/ModuleConsole.h"

#include "connectivity/CANif.h"
#include "utility/OutputConsole.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace gantrel::connectivity {

namespace {

std::shared_ptr<utility::OutputConsole> console()
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto installed = utility::OutputConsole::instance();
    if (!installed) {
        utility::OutputConsole::init(std::make_shared<CANif::FallbackConsole>());
        installed = utility::OutputConsole::instance();
    }
    return installed;
}

void writeLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void ModuleConsole::debugError(const QString &text)
{
    console()->debugError(text);
}

void ModuleConsole::debugInfo(const QString &text)
{
    console()->debugMessage(text);
}

void ModuleConsole::debugWarning(const QString &text)
{
    console()->debugWarning(text);
}

void ModuleConsole::logError(const QString &text)
{
    console()->printError(text);
    writeLine(stderr, text);
}

void ModuleConsole::logInfo(const QString &text)
{
    console()->printMessage(text);
    writeLine(stdout, text);
}

} // namespace gantrel::connectivity
