// The on-screen console: 200-line log, the latest line in the bar, styles, debug gating (debug
// lines muted whatever their level) and lines from worker threads.
#include "core/console/ConsolePanel.h"
#include "core/console/ConsoleLineTexts.h"
#include "core/console/FXOutputConsole.h"
#include "core/helpers/MessageBundle.h"
#include "utility/OutputConsole.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using gantrel::core::console::ConsolePanel;
using gantrel::core::console::FXOutputConsole;
using gantrel::utility::OutputConsole;

namespace {
// Runs the UI thread's loop until the console has taken every queued line to its panel (a batch
// may wait for the console's drain interval).
void drain(const FXOutputConsole& console)
{
    QCoreApplication::sendPostedEvents();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (console.queuedLines() > 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}
} // namespace

TEST(FXOutputConsoleTest, KeepsTheNewest200LinesAndShowsTheLatestInTheBar)
{
    FXOutputConsole console(false);
    for (int i = 1; i <= 250; ++i)
        console.printMessage(QString::number(i));
    drain(console);
    const QStringList lines = console.getConsoleNode()->logLines();
    ASSERT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.first(), "> 51");
    EXPECT_EQ(lines.last(), "> 250");
    EXPECT_EQ(console.getConsoleNode()->barLabel()->text(), "> 250");
}

TEST(FXOutputConsoleTest, KindsAndNullTexts)
{
    FXOutputConsole console(false);
    console.printWarning("x");
    drain(console);
    EXPECT_EQ(console.getConsoleNode()->barLabel()->text(), "> x");
    EXPECT_EQ(console.getConsoleNode()->barLabel()->property("consoleKind").toString(), "warning");
    console.printError("e");
    console.printMessage(QString());
    drain(console);
    EXPECT_EQ(console.getConsoleNode()->logLines(), (QStringList{"> x", "> e", "> null"}));
    EXPECT_EQ(console.getConsoleNode()->barLabel()->property("consoleKind").toString(), "print");
}

TEST(FXOutputConsoleTest, DebugLinesOnlyInDebugMode)
{
    OutputConsole::resetForTesting();
    auto quiet = std::make_shared<FXOutputConsole>(false);
    OutputConsole::init(quiet);
    OutputConsole::instance()->debugMessage("hidden");
    quiet->printMessage("shown");
    drain(*quiet);
    EXPECT_EQ(quiet->getConsoleNode()->logLines(), (QStringList{"> shown"}));

    OutputConsole::resetForTesting();
    auto loud = std::make_shared<FXOutputConsole>(true);
    OutputConsole::init(loud);
    OutputConsole::instance()->debugError("oops");
    drain(*loud);
    EXPECT_EQ(loud->getConsoleNode()->logLines(), (QStringList{"> Debug>> oops"}));
    // A debug error is muted like every debug line: the error colour stays for real errors.
    for (auto debug : {&OutputConsole::debugError, &OutputConsole::debugWarning, &OutputConsole::debugMessage}) {
        (OutputConsole::instance().get()->*debug)("d");
        drain(*loud);
        EXPECT_EQ(loud->getConsoleNode()->barLabel()->property("consoleKind").toString(), "debug");
    }
    loud->printError("real");
    drain(*loud);
    EXPECT_EQ(loud->getConsoleNode()->barLabel()->property("consoleKind").toString(), "error");
    OutputConsole::resetForTesting();
}

TEST(FXOutputConsoleTest, WorkerLinesKeepTheirOrderAndToggleKeepsLines)
{
    FXOutputConsole console(false);
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            console.printMessage(QString::number(i));
    });
    worker.join();
    drain(console);
    const QStringList lines = console.getConsoleNode()->logLines();
    ASSERT_EQ(lines.size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(lines[i], "> " + QString::number(i));
    ConsolePanel* panel = console.getConsoleNode();
    EXPECT_FALSE(panel->isExpanded());
    const QString up = panel->toggleButton()->text();
    panel->toggleState();
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_NE(panel->toggleButton()->text(), up);
    panel->toggleState();
    EXPECT_FALSE(panel->isExpanded());
    EXPECT_EQ(panel->toggleButton()->text(), up);
    EXPECT_EQ(panel->barLabel()->text(), "> 49");
}

// A worker floods the console while the UI thread is busy: the waiting lines stay bounded, the
// oldest go, and the log says how many went, then keeps the newest in their order.
TEST(FXOutputConsoleTest, AFloodWhileTheUiThreadIsBusyKeepsABoundedQueueAndCountsTheDropped)
{
    FXOutputConsole console(false);
    constexpr int kLines = 5000;
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i)
            console.printMessage(QString::number(i));
    });
    worker.join();
    EXPECT_EQ(console.queuedLines(), FXOutputConsole::kQueueCapacity);
    drain(console);
    EXPECT_EQ(console.queuedLines(), 0u);
    const QStringList lines = console.getConsoleNode()->logLines();
    ASSERT_EQ(lines.size(), ConsolePanel::MAX_LINES);
    // The note takes one line of the log; the newest lines fill the rest, in order.
    const int kept = ConsolePanel::MAX_LINES - 1;
    EXPECT_EQ(
        lines.first(),
        QStringLiteral("> %1 console lines dropped: they came faster than the console can show them").arg(kLines - kept));
    for (int i = 0; i < kept; ++i)
        ASSERT_EQ(lines[i + 1], "> " + QString::number(kLines - kept + i));
    EXPECT_EQ(console.getConsoleNode()->barLabel()->text(), "> " + QString::number(kLines - 1));

    // The count starts again: lines that keep up bring no note.
    console.printMessage(QStringLiteral("after"));
    drain(console);
    const QStringList later = console.getConsoleNode()->logLines();
    ASSERT_EQ(later.size(), ConsolePanel::MAX_LINES);
    EXPECT_EQ(later.last(), "> after");
    EXPECT_EQ(later[later.size() - 2], "> " + QString::number(kLines - 1));
    EXPECT_EQ(later.filter(QStringLiteral("dropped")).size(), 0); // the old note scrolled out, no new one
}

// Lines that wait in the queue, fewer than it holds, all reach the log (which keeps its 200):
// a short busy spell of the UI thread loses nothing that would have shown.
TEST(FXOutputConsoleTest, LinesWaitingBelowTheBoundAreNotDropped)
{
    FXOutputConsole console(false);
    for (std::size_t i = 0; i < FXOutputConsole::kQueueCapacity; ++i)
        console.printMessage(QString::number(i));
    drain(console);
    const QStringList lines = console.getConsoleNode()->logLines();
    ASSERT_EQ(lines.size(), ConsolePanel::MAX_LINES);
    EXPECT_EQ(lines.filter(QStringLiteral("dropped")).size(), 0);
    EXPECT_EQ(lines.last(), "> " + QString::number(FXOutputConsole::kQueueCapacity - 1));
}

// The main window deletes the panel on the UI thread while workers still write (the program's
// end): a worker never reaches the panel, also not while it is being destroyed, and the lines
// after it are dropped.
TEST(FXOutputConsoleTest, APanelThatGoesWhileAWorkerWritesIsNotReached)
{
    FXOutputConsole console(false);
    auto window = std::make_unique<QWidget>();
    console.getConsoleNode()->setParent(window.get());
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread worker([&] {
        while (!stop.load()) {
            console.printMessage(QStringLiteral("line"));
            ++written;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    const auto wrote = [&](int lines) {
        const int from = written.load();
        while (written.load() < from + lines)
            std::this_thread::yield();
    };
    wrote(50);
    drain(console);
    EXPECT_FALSE(console.getConsoleNode()->logLines().isEmpty());
    window.reset(); // the panel goes with its window while the worker writes
    wrote(200);
    stop = true;
    worker.join();
    drain(console);
    EXPECT_EQ(console.getConsoleNode(), nullptr);
}

// The lines printed in English are shown in the window's language where a "console." key gives
// them; the parts that vary are carried over, translated themselves where a key gives them, and
// a line no key gives is shown as printed.
TEST(FXOutputConsoleTest, ShowsTheLinesInTheWindowsLanguage)
{
    const auto english = gantrel::core::helpers::MessageBundle::parse("console.read=Read fault memory\n"
                                                                      "console.module=%1 is now connected in normal mode.\n"
                                                                      "console.sensor=Torque Sensor\n"
                                                                      "console.keys=Keys not loaded: %1 (slot L%2)\n"
                                                                      "other.read=Read fault memory twice\n");
    const auto german = gantrel::core::helpers::MessageBundle::parse(
        "console.read=Fehlerspeicher lesen\n"
        "console.module=%1 ist jetzt im Normalmodus verbunden.\n"
        "console.sensor=Drehmomentsensor\n"
        "console.keys=Schl\xc3\xbc"
        "ssel nicht geladen: Platz L%2 (%1)\n");
    auto texts = std::make_shared<const gantrel::core::console::ConsoleLineTexts>(
        english, [german](const QString& key) { return german->get(key).value_or(QString()); });
    FXOutputConsole console(false, texts);
    for (const char* line : {"Read fault memory", "Torque Sensor is now connected in normal mode.",
                             "Battery is now connected in normal mode.", "Keys not loaded: no file (slot L2)",
                             "Read fault memory twice", "Read fault memory now"})
        console.printMessage(QString::fromLatin1(line));
    drain(console);
    EXPECT_EQ(console.getConsoleNode()->logLines(),
              (QStringList{"> Fehlerspeicher lesen", "> Drehmomentsensor ist jetzt im Normalmodus verbunden.",
                           "> Battery ist jetzt im Normalmodus verbunden.",
                           QString::fromUtf8("> Schl\xc3\xbcssel nicht geladen: Platz L2 (no file)"),
                           "> Read fault memory twice", "> Read fault memory now"}));
}
