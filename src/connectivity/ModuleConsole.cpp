#include "connectivity/ModuleConsole.h"

#include "connectivity/CANif.h"
#include "utility/OutputConsole.h"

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
    const auto installed = console();
    installed->printError(text);
    installed->writeStandardError(text);
}

void ModuleConsole::logInfo(const QString &text)
{
    const auto installed = console();
    installed->printMessage(text);
    installed->writeStandardOutput(text);
}

} // namespace gantrel::connectivity
