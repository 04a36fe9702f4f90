// A worker thread floods the on-screen console with 1,000,000 lines while the UI thread runs its
// event loop with the console expanded in a shown window: the longest the UI thread's loop
// stays away (the gap between two turns of a 1 ms timer, less the millisecond), and the
// resident memory the flood adds over the idle window. The floor is the same window idle for
// the same loop: its longest gap. Goal: stall under 100 ms, at most 20 MiB over idle.
#include "core/console/ConsolePanel.h"
#include "core/console/FXOutputConsole.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using gantrel::core::console::ConsolePanel;
using gantrel::core::console::FXOutputConsole;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 1000000;

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Rig
{
    Rig()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(console.getConsoleNode());
        window.resize(1400, 400);
        window.show();
        console.toggleState(); // expanded: every line is a shown label
        // The log full once, so that the idle figures hold its 200 labels.
        for (int i = 0; i < ConsolePanel::MAX_LINES; ++i)
            console.printMessage(QStringLiteral("warm-up line %1").arg(i));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    struct Run
    {
        double longestGapMs = 0;
        double peakMiB = 0;
    };

    // Runs the event loop with a 1 ms timer until `done`; the longest gap between ticks.
    template <class Done>
    Run loop(Done done)
    {
        Run run;
        QEventLoop events;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        auto last = Clock::now();
        int ticks = 0;
        QObject::connect(&tick, &QTimer::timeout, &events, [&] {
            const auto now = Clock::now();
            run.longestGapMs = std::max(run.longestGapMs,
                                        std::chrono::duration<double, std::milli>(now - last).count() - 1.0);
            last = now;
            if (++ticks % 20 == 0)
                run.peakMiB = std::max(run.peakMiB, residentMiB());
            if (done())
                events.quit();
        });
        tick.start();
        events.exec();
        run.peakMiB = std::max(run.peakMiB, residentMiB());
        return run;
    }

    QWidget window;
    FXOutputConsole console{false};
};

void BM_ConsoleFloodFromAWorker(benchmark::State& state)
{
    static Rig rig;
    double worstStall = 0, idleGap = 0, worstGrowth = 0, postSeconds = 0;
    for (auto _ : state) {
        // Idle: the window's own loop for a second.
        const auto idleUntil = Clock::now() + std::chrono::seconds(1);
        const Rig::Run idle = rig.loop([&] { return Clock::now() >= idleUntil; });
        const double idleMiB = residentMiB();
        idleGap = std::max(idleGap, idle.longestGapMs);

        std::atomic<bool> posted{false};
        const auto start = Clock::now();
        std::thread worker([&] {
            for (int i = 0; i < kLines; ++i)
                rig.console.printMessage(QStringLiteral("USBTin: malformed frame line dropped: tZZZ %1").arg(i));
            postSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            posted = true;
        });
        const Rig::Run flood = rig.loop([&] { return posted.load() && rig.console.queuedLines() == 0; });
        worker.join();
        worstStall = std::max(worstStall, flood.longestGapMs);
        worstGrowth = std::max(worstGrowth, flood.peakMiB - idleMiB);
    }
    state.counters["stall_ms"] = worstStall;
    state.counters["idle_stall_ms"] = idleGap;
    state.counters["stall_over_idle_ratio"] = idleGap > 0 ? worstStall / idleGap : 0;
    state.counters["rss_growth_MiB"] = worstGrowth;
    state.counters["post_s"] = postSeconds;
}
BENCHMARK(BM_ConsoleFloodFromAWorker)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
