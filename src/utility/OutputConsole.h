#pragma once
// The process-wide debug console facade: every diagnostic line of the system goes through the
// one console installed here; the debug* operations print only while that console is in debug mode.
// The facade is also the only writer to the process's standard streams: the installed console
// decides what reaches them (a harness's console keeps the process quiet).

#include <QString>

#include <memory>

namespace gantrel::utility {

class OutputConsole
{
public:
    virtual ~OutputConsole();

    // Whether debug lines are shown. Fixed by the implementation (the on-screen console decides
    // it when it is made).
    virtual bool isDebug() const = 0;
    // Direct output, always shown; may be called from any thread, so an implementation that owns
    // widgets moves the text to the UI thread itself.
    virtual void printError(const QString& text) = 0;
    virtual void printMessage(const QString& text) = 0;
    virtual void printWarning(const QString& text) = 0;
    // The lines meant for the process's standard streams while this console is installed: the
    // debug echo below and toStandardOutput / toStandardError. By default each is written there
    // as one line; a console that must keep the process silent drops them. Any thread.
    virtual void writeStandardOutput(const QString& line);
    virtual void writeStandardError(const QString& line);

    // The kind of a debug line.
    enum class DebugKind { MESSAGE, WARNING, ERROR };
    // Shows one debug line (already prefixed). By default it goes to the print operation of its
    // kind; an on-screen console shows debug lines in a style of their own, so that a debug
    // error never looks like one the user must act on. Any thread.
    virtual void printDebug(const QString& line, DebugKind kind);

    // Only in debug mode: "Debug>> " + text (a null QString is written as "null") to printDebug
    // and, through writeStandardError (debugError) or writeStandardOutput, to the standard stream.
    void debugError(const QString& text);
    void debugMessage(const QString& text);
    void debugWarning(const QString& text);

    // Installs the console when none is installed yet. Later calls leave the first console in
    // place and report "Output Console is already instantiated <type name>" on it.
    // A console that is backed by a widget should be a small adaptor holding a QPointer to it.
    static void init(std::shared_ptr<OutputConsole> console);
    // The installed console, or nullptr. Code that must write before the application installed
    // its console calls init with a fallback console of its own first, then instance() again.
    static std::shared_ptr<OutputConsole> instance();

    // Lines for whoever is listening: the installed console's print operation, or standard
    // error (error) / standard output (message, warning with "Warning: ") when none is installed.
    static void error(const QString& text);
    static void message(const QString& text);
    static void warning(const QString& text);
    // A debug message for whoever is listening: the installed console's debugMessage (muted,
    // and only in debug mode); nothing while no console is installed.
    static void debug(const QString& text);
    // The program's own lines on its standard streams (start-up banner, shut-down notice,
    // platform log records), whatever the console's debug mode: handed to the installed
    // console's writeStandardOutput / writeStandardError, written directly while none is
    // installed. Safe from any thread.
    static void toStandardOutput(const QString& line);
    static void toStandardError(const QString& line);

    // Tests only: empties the slot so that a suite can install its own console.
    static void resetForTesting();

protected:
    OutputConsole() = default;
    OutputConsole(const OutputConsole&) = delete;
    OutputConsole& operator=(const OutputConsole&) = delete;
};

} // namespace gantrel::utility
