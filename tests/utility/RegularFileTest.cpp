#include "utility/RegularFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using gantrel::utility::RegularFile;
using gantrel::utility::RegularFileError;

namespace {

TEST(RegularFileTest, ReadsRegularFilesUpToTheCapOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("ten.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(file, link));
    const QString fifo = dir.filePath("fifo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case
    {
        QString path;
        qint64 cap;
        const char* failureNames; // nullptr: the ten bytes come back
    };
    const Case cases[] = {
        {file, 10, nullptr},
        {link, 10, nullptr},
        {file, 9, "is larger than 9 bytes"},
        {fifo, 10, "is not a regular file"},
        {dir.path(), 10, "is not a regular file"},
        {dir.filePath("absent.txt"), 10, "Cannot open"},
    };
    for (const Case& c : cases) {
        const std::string name = c.path.toStdString() + " within " + std::to_string(c.cap);
        // A FIFO without a writer blocks an ordinary open for ever; should the read block, a
        // writer that opens and closes at once releases it.
        auto read = std::async(std::launch::async, [&]() -> std::string {
            try {
                return RegularFile::read(c.path, c.cap).toStdString();
            } catch (const RegularFileError& e) {
                return std::string("error: ") + e.what();
            }
        });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << name << ": the read blocked";
            ::close(::open(QFile::encodeName(c.path).constData(), O_WRONLY));
        }
        const std::string outcome = read.get();
        if (!c.failureNames) {
            EXPECT_EQ(outcome, "0123456789") << name;
        } else {
            EXPECT_EQ(outcome.rfind("error: ", 0), 0u) << name << ": " << outcome;
            EXPECT_NE(outcome.find(c.failureNames), std::string::npos) << name << ": " << outcome;
        }
    }
}

} // namespace
