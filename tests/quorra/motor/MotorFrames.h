#pragma once
// Builds motor frame payloads with the independent Python builder (motor_frames.py), one
// process per batch of commands.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace motortest {

using Bytes = std::vector<std::uint8_t>;

// One payload per command, in order; raises when the builder fails or refuses a command.
inline std::vector<Bytes> buildFrames(const QStringList &commands)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(GANTREL_TEST_SOURCE_DIR "/quorra/motor/motor_frames.py")});
    if (!p.waitForStarted(30000))
        throw std::runtime_error("motor_frames.py did not start");
    p.write(commands.join(QLatin1Char('\n')).toLatin1() + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("motor_frames.py failed: " + p.readAllStandardError().toStdString());
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    std::vector<Bytes> out;
    for (const QByteArray &line : lines) {
        if (out.size() == static_cast<std::size_t>(commands.size()))
            break;
        if (line.startsWith("error"))
            throw std::runtime_error("motor_frames.py refused a command: " + line.toStdString());
        const QByteArray bytes = QByteArray::fromHex(line);
        out.emplace_back(bytes.begin(), bytes.end());
    }
    if (out.size() != static_cast<std::size_t>(commands.size()))
        throw std::runtime_error("motor_frames.py gave too few payloads");
    return out;
}

inline Bytes buildFrame(const QString &command) { return buildFrames({command}).front(); }

inline Bytes hexBytes(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return {b.begin(), b.end()};
}

} // namespace motortest
