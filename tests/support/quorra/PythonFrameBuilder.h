#pragma once
// Runs an independent Python frame builder (a script that reads one command per line and
// writes one hex payload or "error <text>" per line), one process per batch of commands.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gantrel::test::quorra {

class PythonFrameBuilder
{
public:
    using Bytes = std::vector<std::uint8_t>;

    PythonFrameBuilder() = delete;

    // One payload per command, in order; raises when the builder fails or refuses a command.
    // `script` is the builder's path; `name` is how errors call it.
    static std::vector<Bytes> run(const QString &script, const std::string &name, const QStringList &commands)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {script});
        if (!p.waitForStarted(30000))
            throw std::runtime_error(name + " did not start");
        p.write(commands.join(QLatin1Char('\n')).toLatin1() + '\n');
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw std::runtime_error(name + " failed: " + p.readAllStandardError().toStdString());
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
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

} // namespace gantrel::test::quorra
