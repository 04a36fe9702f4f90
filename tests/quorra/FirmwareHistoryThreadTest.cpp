#include "quorra/FirmwareHistory.h"

#include "support/quorra/CapturingConsole.h"
#include "support/quorra/ReportingModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using gantrel::quorra::DeviceStatus;
using gantrel::quorra::FirmwareArticle;
using gantrel::quorra::FirmwareBundle;
using gantrel::quorra::FirmwareHistory;
using gantrel::quorra::ModuleType;
using gantrel::quorra::QuorraModule;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::reportingModule;

namespace {

std::shared_ptr<const FirmwareBundle> motorBundle(const QString &name, std::int64_t version)
{
    const FirmwareArticle a = FirmwareArticle::MOTOR_G4_APP;
    FirmwareBundle::ModuleFirmwareMap map;
    map.emplace(
        ModuleType::MOTOR_G4,
        FirmwareBundle::ModuleFirmware(ModuleType::MOTOR_G4,
                                       {{a.getFirmwareType(), FirmwareBundle::FirmwareEntry(a, version, {}, {}, {})}}));
    return std::make_shared<const FirmwareBundle>(name, QDateTime::currentDateTime(), true, map);
}

// Guesses run while the server list is replaced again and again. Every list matches the bike, and
// so does the built-in "017": a guess that saw an empty or half-built list would answer "017".
TEST(FirmwareHistoryThreadTest, GuessDuringOnlineListReplacement)
{
    gantrel::utility::OutputConsole::resetForTesting();
    gantrel::utility::OutputConsole::init(std::make_shared<gantrel::test::quorra::CapturingConsole>(false));
    const std::int64_t v26 = 0x02068000;
    FirmwareHistory history;
    FirmwareHistory::BundleList first{motorBundle(QStringLiteral("900"), v26)};
    history.updateOnlineBundles(first);

    auto tool = LoopbackCANif::createPair().first;
    const auto motor = reportingModule({ModuleType::MOTOR_G4, 0x02068000u, DeviceStatus::NORMAL, false, true}, tool);
    const QuorraModule *modules[] = {motor.get()};

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> guesses{0};
    std::vector<std::thread> guessers;
    for (int t = 0; t < 3; ++t)
        guessers.emplace_back([&] {
            while (!stop.load()) {
                const QString answer = history.lockUpMatch(modules);
                if (answer != QStringLiteral("900") && answer != QStringLiteral("901"))
                    ++wrong;
                ++guesses;
            }
        });
    for (int i = 0; i < 2000; ++i) {
        FirmwareHistory::BundleList next{motorBundle(QStringLiteral("100"), 1),
                                         motorBundle(i % 2 ? QStringLiteral("900") : QStringLiteral("901"), v26),
                                         motorBundle(QStringLiteral("050"), 2)};
        history.updateOnlineBundles(next);
    }
    while (guesses.load() < 100)
        std::this_thread::yield();
    stop = true;
    for (auto &t : guessers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    gantrel::utility::OutputConsole::resetForTesting();
}

} // namespace
