#pragma once
// Runs one of the Python peers in tests/utility/peers with Debian's interpreter: the test
// writes its cases to the peer's standard input, one per line, and reads one answer line per
// case back.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gantrel::utility::test {

inline std::vector<std::string> runPythonPeer(const std::string& script, const std::string& input)
{
    QProcess process;
    const QString path = QStringLiteral(GANTREL_TEST_SOURCE_DIR "/utility/peers/")
                         + QString::fromStdString(script);
    process.start(QStringLiteral("/usr/bin/python3"), {path});
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start /usr/bin/python3 " << path.toStdString();
        return {};
    }
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << script << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    std::vector<std::string> lines;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

} // namespace gantrel::utility::test
