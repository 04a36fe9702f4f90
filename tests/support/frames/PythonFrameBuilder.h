#pragma once
// Runs an independent Python frame builder (a script that reads one command per line and
// writes one hex payload or "error <text>" per line), one process per batch of commands.
// The child is started through SpawnedProcess, so suites that run under ThreadSanitizer can
// use it too.
#include "support/connectivity/SpawnedProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gantrel::test {

class PythonFrameBuilder
{
public:
    using Bytes = std::vector<std::uint8_t>;

    PythonFrameBuilder() = delete;

    // One payload per command, in order; raises when the builder fails or refuses a command.
    // `script` is the builder's path; `name` is how errors call it.
    static std::vector<Bytes> run(const QString &script, const std::string &name, const QStringList &commands)
    {
        const SpawnedProcess::Result result = SpawnedProcess::run(QStringLiteral("/usr/bin/python3"), {script},
                                                                  std::chrono::seconds(60),
                                                                  commands.join(QLatin1Char('\n')).toLatin1() + '\n');
        if (!result.exitCode)
            throw std::runtime_error(name + " did not run to its end");
        if (*result.exitCode != 0)
            throw std::runtime_error(name + " failed: " + result.errors.toStdString());
        const QList<QByteArray> lines = result.output.split('\n');
        std::vector<Bytes> out;
        for (const QByteArray &line : lines) {
            if (out.size() == static_cast<std::size_t>(commands.size()))
                break;
            if (line.startsWith("error"))
                throw std::runtime_error(name + " refused a command: " + line.toStdString());
            const QByteArray bytes = QByteArray::fromHex(line);
            out.emplace_back(bytes.begin(), bytes.end());
        }
        if (out.size() != static_cast<std::size_t>(commands.size()))
            throw std::runtime_error(name + " gave too few payloads");
        return out;
    }

    static Bytes hexBytes(const char *hex)
    {
        const QByteArray b = QByteArray::fromHex(hex);
        return {b.begin(), b.end()};
    }
};

} // namespace gantrel::test
