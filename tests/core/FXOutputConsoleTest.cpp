// The on-screen console: 200-line log, the latest line in the bar, styles, debug gating (debug
// lines muted whatever their level) and lines from worker threads.
#include "core/console/ConsolePanel.h"
#include "core/console/ConsoleLineTexts.h"
#include "core/console/FXOutputConsole.h"
#include "core/helpers/MessageBundle.h"
#include "utility/OutputConsole.h"

#include <QCoreApplication>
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
void drain() { QCoreApplication::processEvents(); QCoreApplication::sendPostedEvents(); }
}

TEST(FXOutputConsoleTest, KeepsTheNewest200LinesAndShowsTheLatestInTheBar)
{
    FXOutputConsole console(false);
    for (int i = 1; i <= 250; ++i)
        console.printMessage(QString::number(i));
    drain();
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
    drain();
    EXPECT_EQ(console.getConsoleNode()->barLabel()->text(), "> x");
    EXPECT_EQ(console.getConsoleNode()->barLabel()->property("consoleKind").toString(), "warning");
    console.printError("e");
    console.printMessage(QString());
    drain();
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
    drain();
    EXPECT_EQ(quiet->getConsoleNode()->logLines(), (QStringList{"> shown"}));

    OutputConsole::resetForTesting();
    auto loud = std::make_shared<FXOutputConsole>(true);
    OutputConsole::init(loud);
    OutputConsole::instance()->debugError("oops");
    drain();
    EXPECT_EQ(loud->getConsoleNode()->logLines(), (QStringList{"> Debug>> oops"}));
    // A debug error is muted like every debug line: the error colour stays for real errors.
    for (auto debug : {&OutputConsole::debugError, &OutputConsole::debugWarning, &OutputConsole::debugMessage}) {
        (OutputConsole::instance().get()->*debug)("d");
        drain();
        EXPECT_EQ(loud->getConsoleNode()->barLabel()->property("consoleKind").toString(), "debug");
    }
    loud->printError("real");
    drain();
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
    drain();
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
    drain();
    EXPECT_FALSE(console.getConsoleNode()->logLines().isEmpty());
    window.reset(); // the panel goes with its window while the worker writes
    wrote(200);
    stop = true;
    worker.join();
    drain();
    EXPECT_EQ(console.getConsoleNode(), nullptr);
}

// The lines printed in English are shown in the window's language where a "console." key gives
// them; the parts that vary are carried over, translated themselves where a key gives them, and
// a line no key gives is shown as printed.
TEST(FXOutputConsoleTest, ShowsTheLinesInTheWindowsLanguage)
{
    const auto english = gantrel::core::helpers::MessageBundle::parse(
        "console.read=Read fault memory\n"
        "console.module=%1 is now connected in normal mode.\n"
        "console.sensor=Torque Sensor\n"
        "console.keys=Keys not loaded: %1 (slot L%2)\n"
        "other.read=Read fault memory twice\n");
    const auto german = gantrel::core::helpers::MessageBundle::parse(
        "console.read=Fehlerspeicher lesen\n"
        "console.module=%1 ist jetzt im Normalmodus verbunden.\n"
        "console.sensor=Drehmomentsensor\n"
        "console.keys=Schl\xc3\xbc" "ssel nicht geladen: Platz L%2 (%1)\n");
    auto texts = std::make_shared<const gantrel::core::console::ConsoleLineTexts>(
        english, [german](const QString& key) { return german->get(key).value_or(QString()); });
    FXOutputConsole console(false, texts);
    for (const char* line : {"Read fault memory", "Torque Sensor is now connected in normal mode.",
                             "Battery is now connected in normal mode.", "Keys not loaded: no file (slot L2)",
                             "Read fault memory twice", "Read fault memory now"})
        console.printMessage(QString::fromLatin1(line));
    drain();
    EXPECT_EQ(console.getConsoleNode()->logLines(),
              (QStringList{"> Fehlerspeicher lesen", "> Drehmomentsensor ist jetzt im Normalmodus verbunden.",
                           "> Battery ist jetzt im Normalmodus verbunden.",
                           QString::fromUtf8("> Schl\xc3\xbcssel nicht geladen: Platz L2 (no file)"),
                           "> Read fault memory twice", "> Read fault memory now"}));
}
