// The on-screen console fed by several threads at once while the UI thread takes the lines:
// the waiting lines stay bounded and each thread's lines keep their order in the log.
#include "core/console/ConsolePanel.h"
#include "core/console/FXOutputConsole.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using gantrel::core::console::ConsolePanel;
using gantrel::core::console::FXOutputConsole;

namespace {

constexpr int kWorkers = 4;
constexpr int kLinesEach = 20000;

// Each worker's lines in the log come in the order it wrote them.
void expectOrderPerWorker(const QStringList& lines)
{
    std::array<int, kWorkers> last{};
    last.fill(-1);
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("> w")))
            continue; // a dropped-lines note
        const QStringList parts = line.mid(3).split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const int worker = parts[0].toInt();
        const int seq = parts[1].toInt();
        ASSERT_LT(worker, kWorkers);
        EXPECT_GT(seq, last[static_cast<std::size_t>(worker)]) << line.toStdString();
        last[static_cast<std::size_t>(worker)] = seq;
    }
}

TEST(FXOutputConsoleThreadTest, SeveralWritersWhileTheUiThreadDrains)
{
    FXOutputConsole console(false);
    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kLinesEach; ++i)
                console.printMessage(QStringLiteral("w%1 %2").arg(w).arg(i));
            --running;
        });
    while (running.load() > 0) {
        QCoreApplication::processEvents();
        ASSERT_LE(console.queuedLines(), FXOutputConsole::kQueueCapacity);
        ASSERT_LE(console.getConsoleNode()->logLines().size(), ConsolePanel::MAX_LINES);
        expectOrderPerWorker(console.getConsoleNode()->logLines());
    }
    for (auto& t : workers)
        t.join();
    // The last batch may wait for the drain interval.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (console.queuedLines() > 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_EQ(console.queuedLines(), 0u);
    const QStringList lines = console.getConsoleNode()->logLines();
    expectOrderPerWorker(lines);
    // The last line written is the last shown.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" %1").arg(kLinesEach - 1))) << lines.last().toStdString();
    EXPECT_EQ(console.getConsoleNode()->barLabel()->text(), lines.last());
}

} // namespace
