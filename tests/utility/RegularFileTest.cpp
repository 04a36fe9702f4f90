#include "utility/RegularFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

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

// Bytes this process has read through read() and its kin so far (the "rchar" line).
long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

TEST(RegularFileTest, ReadsFilesThatHoldMoreThanTheyReport)
{
    // /proc files report a size of 0 yet hold text: the reader keeps reading past the size.
    const QByteArray status = RegularFile::read(QStringLiteral("/proc/self/status"), 1 << 20);
    EXPECT_TRUE(status.startsWith("Name:")) << status.left(64).toStdString();
    EXPECT_TRUE(status.contains("\nPid:\t" + QByteArray::number(::getpid()) + "\n"));
    EXPECT_TRUE(status.endsWith('\n'));

    // Over the cap: refused, not cut to the cap and returned.
    // Longer than one read of the kernel's (a page): read to its end, the same last mapping as
    // a plain stream read sees (the lowest ones may change between the reads, the top ones not).
    const QByteArray maps = RegularFile::read(QStringLiteral("/proc/self/maps"), 1 << 20);
    std::ifstream stream("/proc/self/maps");
    const std::string reference((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ASSERT_GT(reference.size(), 4096u);
    const auto lastLine = [](const std::string& text) {
        const std::size_t end = text.find_last_of('\n', text.size() - 2);
        return text.substr(end == std::string::npos ? 0 : end + 1);
    };
    EXPECT_EQ(lastLine(maps.toStdString()), lastLine(reference));
    for (const qint64 cap : {qint64{0}, qint64{1}, qint64{100}, maps.size() / 2}) {
        bool refused = false;
        try {
            const QByteArray got = RegularFile::read(QStringLiteral("/proc/self/maps"), cap);
            ADD_FAILURE() << got.size() << " bytes came back within a cap of " << cap;
        } catch (const RegularFileError&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << cap;
    }
}

TEST(RegularFileTest, ReadsAFileGrowingWhileReadToItsCapAtMost)
{
    // Another thread appends to the file while it is read: every read gives a prefix of what
    // was written and never more than the cap, or is refused as too large.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("growing.log");
    const std::string local = QFile::encodeName(path).toStdString();
    {
        std::ofstream create(local);
    }
    constexpr qint64 cap = 64 * 1024;
    constexpr int lineSize = 16;
    constexpr int lines = 3 * cap / lineSize;
    const auto lineOf = [](int i) {
        char line[lineSize + 1];
        std::snprintf(line, sizeof line, "%014d\n\n", i);
        return std::string(line, lineSize);
    };
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const int fd = ::open(local.c_str(), O_WRONLY | O_APPEND);
        for (int i = 0; i < lines; ++i) {
            const std::string line = lineOf(i);
            if (::write(fd, line.data(), line.size()) != lineSize)
                break;
        }
        ::close(fd);
        done = true;
    });
    const auto readOnce = [&]() -> bool { // false: refused
        try {
            const QByteArray got = RegularFile::read(path, cap);
            EXPECT_LE(got.size(), cap);
            for (qsizetype at = 0; at + lineSize <= got.size(); at += lineSize)
                if (got.mid(at, lineSize).toStdString() != lineOf(static_cast<int>(at / lineSize))) {
                    ADD_FAILURE() << "not what was written at " << at;
                    break;
                }
            return true;
        } catch (const RegularFileError&) {
            return false;
        }
    };
    int reads = 0;
    while (!done && reads < 100000) {
        readOnce();
        ++reads;
    }
    writer.join();
    EXPECT_FALSE(readOnce()) << "the grown file came back";
}

TEST(RegularFileTest, RefusesAFileFarOverTheCapWithoutReadingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("huge.bin");
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0); // 3 GiB, sparse
        ::close(fd);
    }
    constexpr qint64 cap = 4 << 20;
    const long long before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    bool refused = false;
    try {
        RegularFile::read(path, cap);
    } catch (const RegularFileError&) {
        refused = true;
    }
    const long long after = bytesReadSoFar();
    EXPECT_TRUE(refused);
    // Its size alone refuses it: nothing of it is read (what was read is /proc/self/io itself,
    // a few hundred bytes; the cap's worth read would show here too).
    EXPECT_LT(after - before, 64 * 1024) << "bytes read";
}

} // namespace
