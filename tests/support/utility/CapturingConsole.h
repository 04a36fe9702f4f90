#pragma once
// A debug console for tests: records every printed line, in debug mode or not, and keeps the
// lines meant for the standard streams apart ("1 " + line for standard output, "2 " + line for
// standard error), so that a test prints nothing of its own.
#include "utility/OutputConsole.h"

#include <QStringList>

#include <mutex>

namespace gantrel::test {

class CapturingConsole : public utility::OutputConsole
{
public:
    explicit CapturingConsole(bool debug = true) : m_debug(debug) {}

    bool isDebug() const override { return m_debug; }
    void printError(const QString &text) override { add(QStringLiteral("E ") + text); }
    void printMessage(const QString &text) override { add(QStringLiteral("M ") + text); }
    void printWarning(const QString &text) override { add(QStringLiteral("W ") + text); }
    void writeStandardOutput(const QString &line) override { addStandard(QStringLiteral("1 ") + line); }
    void writeStandardError(const QString &line) override { addStandard(QStringLiteral("2 ") + line); }

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    QStringList standardLines() const
    {
        std::lock_guard lock(m_mutex);
        return m_standardLines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
        m_standardLines.clear();
    }

private:
    void add(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.append(line);
    }
    void addStandard(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_standardLines.append(line);
    }

    bool m_debug;
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QStringList m_standardLines;
};

} // namespace gantrel::test
