#pragma once
// A console that drops every line, those meant for the standard streams included, so that a
// fuzz run prints nothing per input.
#include "utility/OutputConsole.h"

#include <QString>

#include <memory>

namespace gantrel::fuzz {

class SilentConsole : public utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString &) override {}
    void printMessage(const QString &) override {}
    void printWarning(const QString &) override {}
    void writeStandardOutput(const QString &) override {}
    void writeStandardError(const QString &) override {}

    // Installs a silent console once per process; call it first thing for every input.
    static void install()
    {
        static const bool installed = [] {
            utility::OutputConsole::init(std::make_shared<SilentConsole>());
            return true;
        }();
        (void)installed;
    }
};

} // namespace gantrel::fuzz
