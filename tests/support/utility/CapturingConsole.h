#pragma once
// A debug console for tests: records every printed line, in debug mode or not.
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

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    void add(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.append(line);
    }

    bool m_debug;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace gantrel::test
