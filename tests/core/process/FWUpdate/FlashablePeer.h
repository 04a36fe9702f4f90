#pragma once
// A module of the simulated bike that can be flashed end to end: it sends the heart-beats of its
// current mode (application 0x00, bootloader 0x83, bootloader updater 0x84) and runs a simulated
// CAN bootloader, and it changes mode as a real module does:
// - a bootloader request of the tool (counted by the module's simulator) takes the application
//   into its bootloader;
// - a start command (BOOT_FW 1) in the bootloader starts what the flash holds: the bootloader
//   updater when its image lies at the application address and has not yet written the
//   bootloader, otherwise the application (with the version of the image flashed, when one was);
// - in the updater, a start command after the bootloader was written returns to the bootloader,
//   which then reports the new bootloader version.
// The parameter requests are answered by the module's own simulator (SimulatedMotor, ...), whose
// heart-beats are switched off.
#include "quorra/Bootloader.h"
#include "quorra/ModuleType.h"
#include "quorra/QorCANMessage.h"
#include "support/quorra/SimulatedBootloader.h"
#include "support/quorra/SimulatedQuorraBike.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace gantrel::core::process::FWUpdate::test {

class FlashablePeer
{
public:
    using CANID = quorra::QorCANMessage::CANID;
    enum class Mode { APP, BOOTLOADER, UPDATER };

    struct Options
    {
        quorra::DeviceRole role = quorra::DeviceRole::MOTOR;
        CANID heartBeatId = CANID::MotorHeartbeat;
        quorra::ModuleType type = quorra::ModuleType::MOTOR_G4;
        int typeCode = 0;
        std::uint32_t appVersion = 0;
        std::uint32_t bootloaderVersion = 0;
        // What the module reports after an application was flashed, and after the bootloader.
        std::uint32_t flashedAppVersion = 0;
        std::uint32_t writtenBootloaderVersion = 0;
        QByteArray updaterImage;
        Mode mode = Mode::APP;
        // False: bootloader requests are ignored (a module that never comes to its bootloader).
        bool entersBootloader = true;
        // False: a flashed application does not start (the module stays in its bootloader).
        bool startsApplication = true;
        // How long a flashed application takes to start; the module stays in its bootloader meanwhile.
        std::chrono::milliseconds applicationStartDelay{0};
        std::chrono::milliseconds period{25};
    };

    FlashablePeer(gantrel::test::quorra::SimulatedQuorraBike& bike, Options options,
                  std::function<int()> bootloaderRequests)
        : m_options(std::move(options))
        , m_bootloaderRequests(std::move(bootloaderRequests))
        , m_appVersion(m_options.appVersion)
        , m_bootloaderVersion(m_options.bootloaderVersion)
        , m_mode(m_options.mode)
    {
        m_heartBeatEnd = bike.newEnd();
        gantrel::test::LoopbackCANif::Options single;
        single.dispatcherThreads = 1; // the bootloader sees the bus in order
        m_bootloaderEnd = bike.newEnd(single);
        m_bootloader = std::make_unique<gantrel::test::quorra::SimulatedBootloader>(
            m_bootloaderEnd,
            gantrel::test::quorra::SimulatedBootloader::Options{m_options.role, m_options.bootloaderVersion});
        m_thread = std::jthread([this](std::stop_token token) { run(token); });
    }
    ~FlashablePeer()
    {
        m_thread.request_stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    gantrel::test::quorra::SimulatedBootloader& bootloader() { return *m_bootloader; }
    Mode mode() const { return m_mode.load(); }
    // The bytes at the application address, as long as the image.
    QByteArray application(qsizetype size) const
    {
        return m_bootloader->flashFrom(quorra::ModuleTypes::getAppFlashAddress(m_options.type)).left(size);
    }
    QByteArray bootloaderArea(qsizetype size) const
    {
        return m_bootloader->flashFrom(quorra::ModuleTypes::getBlFlashAddress(m_options.type)).left(size);
    }
    void setSilent(bool silent) { m_silent.store(silent); }
    // Requests recorded before the call are judged by the setting they were made under.
    void setEntersBootloader(bool enters)
    {
        std::lock_guard lock(m_requestMutex);
        takeRequests();
        m_entersBootloader = enters;
    }

private:
    using Req = quorra::Bootloader::BL_CmdReq;

    void sendHeartBeat()
    {
        const Mode mode = m_mode.load();
        const std::uint32_t version = mode == Mode::APP ? m_appVersion.load() : m_bootloaderVersion.load();
        const std::uint8_t status = mode == Mode::APP ? 0x00 : mode == Mode::BOOTLOADER ? 0x83 : 0x84;
        const std::array<std::uint8_t, 7> payload{static_cast<std::uint8_t>(version),
                                                  static_cast<std::uint8_t>(version >> 8),
                                                  static_cast<std::uint8_t>(version >> 16),
                                                  static_cast<std::uint8_t>(version >> 24),
                                                  2,
                                                  static_cast<std::uint8_t>(m_options.typeCode),
                                                  status};
        m_heartBeatEnd->writeImpl(connectivity::CANMessage(quorra::QorCANMessage::idOf(m_options.heartBeatId), payload));
    }

    // Under m_requestMutex: new restart-to-bootloader requests move a running application
    // into its bootloader when the peer enters it.
    void takeRequests()
    {
        const int requests = m_bootloaderRequests ? m_bootloaderRequests() : 0;
        if (requests > m_seenRequests) {
            m_seenRequests = requests;
            if (m_mode.load() == Mode::APP && m_entersBootloader && m_options.entersBootloader)
                m_mode.store(Mode::BOOTLOADER);
        }
    }

    void follow()
    {
        {
            std::lock_guard lock(m_requestMutex);
            takeRequests();
        }
        const auto commands = m_bootloader->commands();
        for (std::size_t i = m_seenCommands; i < commands.size(); ++i) {
            const auto& c = commands[i];
            if (c.command == Req::BL_CMD_WRITE_BOOTLOADER) {
                m_bootloaderWritten = true;
                continue;
            }
            if (c.command != Req::BL_CMD_BOOT_FW || c.argument != 1)
                continue;
            const Mode mode = m_mode.load();
            if (mode == Mode::UPDATER) {
                if (m_bootloaderWritten) {
                    m_bootloaderVersion.store(m_options.writtenBootloaderVersion);
                    m_mode.store(Mode::BOOTLOADER);
                }
                continue;
            }
            if (mode != Mode::BOOTLOADER)
                continue;
            const QByteArray& updater = m_options.updaterImage;
            const bool holdsUpdater = !updater.isEmpty() && application(updater.size()) == updater;
            if (holdsUpdater) {
                if (!m_bootloaderWritten)
                    m_mode.store(Mode::UPDATER);
                continue;
            }
            const int blocks = m_bootloader->completeBlocks();
            if (blocks != m_flashedBlocks) {
                m_flashedBlocks = blocks;
                m_appVersion.store(m_options.flashedAppVersion);
                if (!m_options.startsApplication)
                    continue;
                if (m_options.applicationStartDelay.count() > 0) {
                    m_applicationAt = std::chrono::steady_clock::now() + m_options.applicationStartDelay;
                    continue;
                }
            }
            m_mode.store(Mode::APP);
        }
        m_seenCommands = commands.size();
    }

    void run(std::stop_token token)
    {
        auto next = std::chrono::steady_clock::now();
        while (!token.stop_requested()) {
            follow();
            if (m_applicationAt && std::chrono::steady_clock::now() >= *m_applicationAt) {
                m_applicationAt.reset();
                m_mode.store(Mode::APP);
            }
            if (std::chrono::steady_clock::now() >= next) {
                next += m_options.period;
                if (!m_silent.load())
                    sendHeartBeat();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }

    const Options m_options;
    const std::function<int()> m_bootloaderRequests;
    std::shared_ptr<gantrel::test::LoopbackCANif> m_heartBeatEnd;
    std::shared_ptr<gantrel::test::LoopbackCANif> m_bootloaderEnd;
    std::unique_ptr<gantrel::test::quorra::SimulatedBootloader> m_bootloader;
    std::atomic<std::uint32_t> m_appVersion;
    std::atomic<std::uint32_t> m_bootloaderVersion;
    std::atomic<Mode> m_mode;
    std::atomic<bool> m_silent{false};
    std::mutex m_requestMutex;
    bool m_entersBootloader = true; // under m_requestMutex
    int m_seenRequests = 0;         // under m_requestMutex
    // The follower thread's own.
    std::size_t m_seenCommands = 0;
    int m_flashedBlocks = 0;
    bool m_bootloaderWritten = false;
    std::optional<std::chrono::steady_clock::time_point> m_applicationAt;
    std::jthread m_thread; // last: stopped before the rest goes
};

} // namespace gantrel::core::process::FWUpdate::test
