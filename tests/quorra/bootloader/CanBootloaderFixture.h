#pragma once
// Common ground of the CAN bootloader suites: test keys for the authenticated write enable, a
// capturing debug console, a loopback bus whose tool end records what it writes, the client
// bound to it with short waits, and a simulated motor bootloader on the far end.
#include "quorra/Bootloader.h"
#include "quorra/Challenge.h"
#include "quorra/QuorraKeys.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedBootloader.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/OutputConsole.h"
#include "utility/ProgressNotifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace gantrel::test::quorra {

// Records every progress value.
class RecordingNotifier : public utility::ProgressNotifier
{
public:
    void updateFinished(bool complete) override
    {
        std::lock_guard lock(m_mutex);
        m_finished.push_back(complete);
    }
    void updateProgress(double fraction) override
    {
        std::lock_guard lock(m_mutex);
        m_progress.push_back(fraction);
    }
    std::vector<double> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::vector<bool> finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<double> m_progress;
    std::vector<bool> m_finished;
};

inline QByteArray randomImage(std::size_t size, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    for (auto &c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

inline std::span<const std::uint8_t> span(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

class CanBootloaderFixture : public ::testing::Test
{
protected:
    using Bootloader = gantrel::quorra::Bootloader;
    using Req = Bootloader::BL_CmdReq;

    static constexpr Bootloader::Timings kFast{
        .cancelWait = std::chrono::milliseconds(40),
        .cancelTotal = std::chrono::milliseconds(200),
        .writeEnableWait = std::chrono::milliseconds(40),
        .writeEnableTotal = std::chrono::milliseconds(200),
        .blockAddrWait = std::chrono::milliseconds(150),
        .blockFinishWait = std::chrono::milliseconds(150),
        .bootCheckWait = std::chrono::milliseconds(150),
        .bootWait = std::chrono::milliseconds(80),
        .commitWait = std::chrono::milliseconds(150),
        .restartWait = std::chrono::milliseconds(150),
        .probeWait = std::chrono::milliseconds(150),
        .versionWait = std::chrono::milliseconds(80),
    };

    static std::shared_ptr<gantrel::quorra::QuorraKeys> testKeys() { return TestKeyStore::keys(); }

    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        gantrel::quorra::QuorraKeys::resetForTesting();
        ASSERT_TRUE(testKeys()->isLoaded());
        gantrel::quorra::QuorraKeys::install(testKeys());
        gantrel::quorra::Challenge::global().resetForTesting();

        auto bus = LoopbackBus::create();
        m_tool = std::make_shared<LoopbackCANif>(bus);
        LoopbackCANif::Options single;
        single.dispatcherThreads = 1; // the simulated bootloader sees the bus in order
        m_end = std::make_shared<LoopbackCANif>(bus, single);
        m_tool->setRecording(true);
        m_sim = std::make_unique<SimulatedBootloader>(m_end);
        m_client = std::make_unique<Bootloader>(*Bootloader::idsOf(gantrel::quorra::DeviceRole::MOTOR));
        m_client->setTimings(kFast);
        m_client->setCAN(m_tool);
    }

    void TearDown() override
    {
        m_client.reset();
        m_sim.reset();
        m_tool.reset();
        m_end.reset();
        gantrel::quorra::Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }

    bool flash(const QByteArray &image, RecordingNotifier *notifier = nullptr, bool bootloaderImage = false,
               Bootloader::Confirmation confirmation = {})
    {
        return m_client->flashFirmware(span(image), gantrel::quorra::ModuleType::MOTOR_G4, notifier, bootloaderImage,
                                       confirmation);
    }

    int linesContaining(const QString &text) const
    {
        int n = 0;
        for (const QString &line : m_console->lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    int bootCommands() const
    {
        int n = 0;
        for (const auto &c : m_sim->commands())
            n += c.command == Req::BL_CMD_BOOT_FW && c.argument == 1 ? 1 : 0;
        return n;
    }

    static constexpr std::uint64_t kAppBase = 0x08005000;

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    std::shared_ptr<LoopbackCANif> m_tool;
    std::shared_ptr<LoopbackCANif> m_end;
    std::unique_ptr<SimulatedBootloader> m_sim;
    std::unique_ptr<Bootloader> m_client;
};

} // namespace gantrel::test::quorra
