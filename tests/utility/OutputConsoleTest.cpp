#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <QStringList>

using gantrel::utility::OutputConsole;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

class RecordingConsole : public OutputConsole
{
public:
    explicit RecordingConsole(bool debug) : m_debug(debug) {}
    bool isDebug() const override { return m_debug; }
    void printError(const QString& text) override { lines << "E:" + text; }
    void printMessage(const QString& text) override { lines << "M:" + text; }
    void printWarning(const QString& text) override { lines << "W:" + text; }

    QStringList lines;

private:
    bool m_debug;
};

class OtherConsole : public RecordingConsole
{
public:
    using RecordingConsole::RecordingConsole;
};

class OutputConsoleTest : public testing::Test
{
protected:
    void SetUp() override { OutputConsole::resetForTesting(); }
    void TearDown() override { OutputConsole::resetForTesting(); }
};

} // namespace

TEST_F(OutputConsoleTest, DebugLinesAreDroppedOutsideDebugMode)
{
    RecordingConsole console(false);
    CaptureStdout();
    CaptureStderr();
    console.debugMessage("a");
    console.debugWarning("b");
    console.debugError("c");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(console.lines.isEmpty());
}

TEST_F(OutputConsoleTest, DebugLinesGoToConsoleAndTheMatchingStream)
{
    struct Case
    {
        void (OutputConsole::*op)(const QString&);
        QString consoleLine;
        std::string out, err;
    };
    const Case cases[] = {
        {&OutputConsole::debugMessage, "M:Debug>> x y", "Debug>> x y\n", ""},
        {&OutputConsole::debugWarning, "W:Debug>> x y", "Debug>> x y\n", ""},
        {&OutputConsole::debugError, "E:Debug>> x y", "", "Debug>> x y\n"},
    };
    for (const Case& c : cases) {
        RecordingConsole console(true);
        CaptureStdout();
        CaptureStderr();
        (console.*c.op)("x y");
        EXPECT_EQ(GetCapturedStdout(), c.out);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(console.lines, QStringList{c.consoleLine});
    }
}

TEST_F(OutputConsoleTest, NullTextIsWrittenAsNull)
{
    RecordingConsole console(true);
    CaptureStdout();
    console.debugMessage(QString());
    console.debugMessage(QString(""));
    EXPECT_EQ(GetCapturedStdout(), "Debug>> null\nDebug>> \n");
    EXPECT_EQ(console.lines, (QStringList{"M:Debug>> null", "M:Debug>> "}));
}

TEST_F(OutputConsoleTest, FirstInstalledConsoleStays)
{
    EXPECT_EQ(OutputConsole::instance(), nullptr);
    auto first = std::make_shared<RecordingConsole>(false);
    auto second = std::make_shared<OtherConsole>(true);
    OutputConsole::init(first);
    CaptureStdout();
    OutputConsole::init(second);
    EXPECT_EQ(GetCapturedStdout(), ""); // reported on the console only, whatever the debug mode
    EXPECT_EQ(OutputConsole::instance(), first);
    EXPECT_EQ(first->lines,
              QStringList{"E:Output Console is already instantiated (anonymous namespace)::RecordingConsole"});
    EXPECT_TRUE(second->lines.isEmpty());
}

TEST_F(OutputConsoleTest, LinesGoToTheInstalledConsoleOrTheStandardStreams)
{
    struct Case
    {
        void (*op)(const QString&);
        QString consoleLine;
        std::string out, err; // with no console installed
    };
    const Case cases[] = {
        {&OutputConsole::error, "E:x", "", "x\n"},
        {&OutputConsole::message, "M:x", "x\n", ""},
        {&OutputConsole::warning, "W:x", "Warning: x\n", ""},
    };
    for (const Case& c : cases) {
        OutputConsole::resetForTesting();
        CaptureStdout();
        CaptureStderr();
        c.op("x");
        EXPECT_EQ(GetCapturedStdout(), c.out);
        EXPECT_EQ(GetCapturedStderr(), c.err);

        auto console = std::make_shared<RecordingConsole>(false);
        OutputConsole::init(console);
        CaptureStdout();
        CaptureStderr();
        c.op("x");
        OutputConsole::toStandardOutput("banner");
        OutputConsole::toStandardError("record");
        EXPECT_EQ(GetCapturedStdout(), "banner\n");
        EXPECT_EQ(GetCapturedStderr(), "record\n");
        EXPECT_EQ(console->lines, QStringList{c.consoleLine});
    }
}

// The installed console decides what reaches the standard streams: one that keeps them gets the
// debug echo and the program's own lines, and the process's file descriptors 1 and 2 stay empty.
TEST_F(OutputConsoleTest, TheInstalledConsoleDecidesWhatReachesTheStandardStreams)
{
    class StreamKeepingConsole : public RecordingConsole
    {
    public:
        using RecordingConsole::RecordingConsole;
        void writeStandardOutput(const QString& line) override { lines << "1:" + line; }
        void writeStandardError(const QString& line) override { lines << "2:" + line; }
    };
    auto console = std::make_shared<StreamKeepingConsole>(true);
    OutputConsole::init(console);
    CaptureStdout();
    CaptureStderr();
    OutputConsole::toStandardOutput("banner");
    OutputConsole::toStandardError("record");
    console->debugMessage("m");
    console->debugWarning("w");
    console->debugError("e");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(console->lines, (QStringList{"1:banner", "2:record", "M:Debug>> m", "1:Debug>> m", "W:Debug>> w",
                                           "1:Debug>> w", "E:Debug>> e", "2:Debug>> e"}));
}
