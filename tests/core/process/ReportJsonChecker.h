#pragma once
// Hands report texts to an independent Python checker (peers/report_json_check.py unless named):
// one case per line, "<case>\t<text>[\t<extra>]"; every answer must be "ok".
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace gantrel::core::test {

struct JsonCase
{
    QString name;
    QString text;
    QString extra;
};

inline void expectReportsPass(const std::vector<JsonCase>& cases,
                              const QString& checker = QStringLiteral(GANTREL_TEST_SOURCE_DIR
                                                                      "/core/process/peers/report_json_check.py"))
{
    QByteArray input;
    for (const JsonCase& c : cases) {
        EXPECT_FALSE(c.text.contains(u'\n') || c.text.contains(u'\t')) << c.name.toStdString() << ": raw line break";
        input += (c.name + u'\t' + c.text + u'\t' + c.extra).toUtf8() + '\n';
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {checker});
    ASSERT_TRUE(python.waitForStarted(10000));
    python.write(input);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList answers = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(answers.size(), static_cast<qsizetype>(cases.size())) << answers.join(QStringLiteral(" | ")).toStdString();
    for (qsizetype i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].toStdString(), "ok") << cases[static_cast<std::size_t>(i)].text.toStdString();
}

} // namespace gantrel::core::test
