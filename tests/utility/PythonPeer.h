#pragma once
// Runs one of the Python peers in tests/utility/peers with Debian's interpreter: the test
// writes its cases to the peer's standard input, one per line, and reads one answer line per
// case back. Byte strings travel as lower-case hex, "-" for none.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gantrel::utility::test {

// Bytes in the peers' text form: two lower-case hex digits each, "-" when there are none.
inline std::string peerHex(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s.empty() ? "-" : s;
}

inline std::vector<std::string> runPythonPeer(const std::string& script, const std::string& input)
{
    QProcess process;
    const QString path = QStringLiteral(GANTREL_TEST_SOURCE_DIR "/utility/peers/") + QString::fromStdString(script);
    process.start(QStringLiteral("/usr/bin/python3"), {path});
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start /usr/bin/python3 " << path.toStdString();
        return {};
    }
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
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
