#pragma once
// The log lines of the device modules (Quorra and Kovanta alike) and of what they own
// (bootloader clients, log readers): debug lines only while the console is in debug mode, log
// lines always, each also handed to the console's standard output or error. When the program
// has installed no console yet, the fallback console (always in debug mode) is installed first.
#include <QString>

namespace gantrel::connectivity {

class ModuleConsole
{
public:
    ModuleConsole() = delete;

    static void debugError(const QString &text);
    static void debugInfo(const QString &text);
    static void debugWarning(const QString &text);
    static void logError(const QString &text);
    static void logInfo(const QString &text);
};

} // namespace gantrel::connectivity
