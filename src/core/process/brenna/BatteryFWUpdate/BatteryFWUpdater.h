#pragma once
// The battery firmware updater: flashes the battery in a USB-connected Torvel unit (standing
// alone, out of the bike) from a password-protected archive. The unit relays everything: it
// reports the battery type, asks the battery's bootloader for it, takes the firmware in chunks
// and then flashes the battery itself. Two confirmations of the technician belong to a run:
// that battery and charger are connected (only when the type cannot be read at once) and that
// nothing will be disconnected during the update.
//
// One updater serves the program (getInstance); tests make their own with shorter timings.
// It fires "changed" on every state change; observers read getState and getError.
//
// Threads: start, cancel and the confirmations come from the UI thread and never block; each
// run has a worker of its own; the unit runs the transfer on a thread of its own. Every wait of
// the worker ends at once on cancel or when the unit's application disconnects.
#include "arvion/ArvionModule.h"
#include "core/process/brenna/BatteryFWUpdate/BatteryFWUpdateError.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "utility/Observable.h"
#include "utility/SubscriptionGate.h"
#include "utility/WorkerThread.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::core::process::BatteryFWUpdate {

class BatteryFWUpdater : public utility::Observable
{
public:
    // Declaration order is the ordinal.
    enum class State {
        IDLE,
        START,
        DETECTING_BATTERY_TYPE,
        DETECTING_BATTERY_TYPE_VIA_BOOTLOADER,
        USER_ACTION_CONNECT,
        USER_ACTION_NO_DISCONNECT_250X,
        USER_ACTION_NO_DISCONNECT_250,
        SENDING_FIRMWARE,
        FLASHING_FIRMWARE,
        FINISHED_WITH_ERROR,
        FINISHED_SUCCESSFULLY,
        EXITED_BY_USER,
    };
    using MODULE = arvion::ArvionModule::MODULE;
    using Notifier = std::shared_ptr<utility::FirmwareUpdaterNotifier>;

    // The least unit software version that relays a battery update.
    static constexpr double MINIMUM_TORVEL_VERSION = 2.02;

    // Every wait of a run; each ends at once on cancel.
    struct Timings
    {
        std::chrono::milliseconds transferWait{120000};
        std::chrono::milliseconds deviceUpdateWait{10000};
        std::chrono::milliseconds operationalWait{700000};
        // After the technician confirmed the battery connected, before the next reading.
        std::chrono::milliseconds afterConnectPause{1000};
        // Bootloader detection: passes, the pause of each, and every how many passes the
        // battery's bootloader is asked.
        int bootloaderPasses = 120;
        int bootloaderRequestEvery = 20;
        std::chrono::milliseconds bootloaderPassPause{500};
    };

    struct Settings
    {
        Timings timings;
        // The unit; BrennaProcessContext::current().torvel when empty.
        std::function<std::shared_ptr<arvion::torvel::Torvel>()> torvel;
        // The archive password; utility::Secrets::archivePassword when empty.
        std::function<QString()> password;
    };

    static std::shared_ptr<BatteryFWUpdater> getInstance();

    BatteryFWUpdater();
    explicit BatteryFWUpdater(Settings settings);
    ~BatteryFWUpdater() override;
    BatteryFWUpdater(const BatteryFWUpdater&) = delete;
    BatteryFWUpdater& operator=(const BatteryFWUpdater&) = delete;

    // Starts a run with the archive file's bytes; returns at once. False while a run is going on.
    bool start(const QByteArray& archive, Notifier notifier);
    void confirmBatteryConnected();
    void confirmNoDisconnect();
    // Ends the run with CANCELLED_BY_USER (or the error of the wait it ends); EXITED_BY_USER.
    void cancel();

    State getState() const { return m_state.load(); }
    std::optional<BatteryFWUpdateError> getError() const;
    bool isBusy() const { return m_active.load(); }

private:
    using E = BatteryFWUpdateError::E;
    class Listener;

    void runProcess(arvion::torvel::Torvel& torvel, const QByteArray& archive, const Notifier& notifier);
    MODULE tryGettingBatteryVersion(arvion::torvel::Torvel& torvel);
    bool readSystemInfoData(arvion::torvel::Torvel& torvel);
    std::optional<std::map<MODULE, QByteArray>> extractFirmwares(const QByteArray& archive);
    // Waits for a confirmation counter to move past `seen`; false when stopped.
    bool awaitConfirmation(const std::uint64_t& counter, std::uint64_t seen);
    // Sleeps; false when stopped.
    bool pause(std::chrono::milliseconds duration);
    // Waits until a live-data report after report number `since` carries the internal state;
    // `reached` tells whether one did within `limit`, and `since` becomes that report's number.
    // False when stopped.
    bool awaitInternalState(arvion::ArvionModule::InternalState state, std::chrono::milliseconds limit,
                            std::uint64_t& since, bool& reached);
    void interruptWithError(E row);
    void setError(E row);
    bool hasError() const;
    void setState(State state);
    void subscribe(const std::shared_ptr<arvion::torvel::Torvel>& torvel);
    void onStatus(arvion::torvel::Torvel& torvel);
    std::shared_ptr<arvion::torvel::Torvel> unit() const;

    const Settings m_settings;
    std::atomic<State> m_state{State::IDLE};
    std::atomic<bool> m_active{false};

    mutable std::mutex m_mutex; // error, confirmations, live-data count, transfer result
    std::condition_variable_any m_changed;
    std::optional<BatteryFWUpdateError> m_error;
    std::uint64_t m_connectConfirmations = 0;
    std::uint64_t m_noDisconnectConfirmations = 0;
    std::uint64_t m_liveDataCount = 0; // live-data reports so far
    // Per internal state, the number of the last report that carried it (0: none yet).
    std::array<std::uint64_t, static_cast<std::size_t>(arvion::ArvionModule::InternalState::DEVICE_UPDATE) + 1>
        m_lastReportOf{};
    std::optional<bool> m_transferResult;

    std::mutex m_runMutex; // worker, subscriptions
    utility::WorkerThread m_worker;
    std::uint64_t m_runNumber = 0; // counts the starts, under m_runMutex
    std::shared_ptr<arvion::torvel::Torvel> m_subscribed;
    std::shared_ptr<utility::PropertyChangeListener> m_statusListener;
    std::shared_ptr<utility::PropertyChangeListener> m_liveDataListener;
    // Shut by the destructor: no notice runs into a going updater.
    std::shared_ptr<utility::SubscriptionGate> m_deliveries = std::make_shared<utility::SubscriptionGate>();
};

} // namespace gantrel::core::process::BatteryFWUpdate
