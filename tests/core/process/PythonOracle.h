#pragma once
// Runs a short Python program with the given standard input and hands back its output lines;
// an independent reference for arithmetic and JSON checks.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace gantrel::core::test {

inline QStringList runPython(const QString& program, const QByteArray& input = {})
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), program});
    if (!python.waitForStarted(10000)) {
        ADD_FAILURE() << "python3 did not start";
        return {};
    }
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000)) {
        ADD_FAILURE() << "python3 did not finish";
        python.kill();
        python.waitForFinished();
        return {};
    }
    const QByteArray err = python.readAllStandardError();
    EXPECT_EQ(python.exitCode(), 0) << err.toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace gantrel::core::test
