#pragma once
// The main window's Brenna duties: the Torvel unit as device-model root and its connection, the
// Torvel heart-beat while its torque calibration runs, the notice of an outdated Torvel software
// and the torque-calibration window. The main controller owns one (made by the Brenna family);
// the heart-beat worker is joined when it goes.

#include "core/controllers/MainDuties.h"
#include "core/controllers/brenna/TorvelUsbCommunicator.h"
#include "utility/WorkerThread.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QWidget;

namespace gantrel::core::controllers {

class MainController;

class BreMainDuties : public MainDuties
{
public:
    static constexpr double TORVEL_MIN_SOFTWARE_VERSION = 1.09;

    // `main` outlives this object (it owns it).
    explicit BreMainDuties(MainController& main);
    ~BreMainDuties() override;
    BreMainDuties(const BreMainDuties&) = delete;
    BreMainDuties& operator=(const BreMainDuties&) = delete;

    helpers::ProductFamily family() const override { return helpers::ProductFamily::BRENNA; }
    // The outdated-software notice of the main view (bound at each load of the view).
    void bindView(QWidget* root) override;
    // Follows the Torvel unit's connection; a unit waiting in its bootloader is named in the
    // footer in place of "NOT CONNECTED".
    void watchSystem() override;
    // A rebuilt footer names a unit still waiting in its bootloader again.
    void connectDialogs(MainWindowDialogs& dialogs) override;
    // After the Brenna family was loaded with its unit connected: shows the notice for a Torvel
    // software below the lowest supported version, hides it otherwise (UI thread).
    void handleFamilyLoaded() override;
    // The Torvel unit for a controller with Brenna device references.
    void fillDeviceRefs(BaseController& controller) override;
    // The Torvel unit, its records, its live-data start and the heart-beat for processes.
    void installProcessContext() override;
    void removeProcessContext() override;
    // Ends the heart-beat and joins its worker (also done when this object goes).
    void shutdown() override;

    // Opens the Brenna torque-calibration window over the main window (UI thread): a new
    // controller each time; the window's close request goes to the controller's close().
    void openCalibrationProcess();

    void startSendingBreHeartBeat();
    void stopSendingBreHeartBeat();
    bool isSendingBreHeartBeat() const;
    // Heart-beat loops queued or running (tests: none left once every loop has ended).
    std::size_t heartBeatLoopsPending() const;
    static std::array<std::uint8_t, 3> heartBeatVersion(qint64 rawVersion, const QString& text);
    void setTorvelCommunicatorProvider(std::function<std::shared_ptr<TorvelUsbCommunicator>()> provider);
    void setHeartBeatPeriod(std::chrono::milliseconds period);

private:
    static void showBootloaderNote(MainController& main, bool inBootloader);
    static void showBootloaderNote(MainWindowDialogs& dialogs, bool inBootloader);
    void runHeartBeatLoop(std::uint64_t generation, QByteArray payload);
    void runHeartBeatExecutor(std::stop_token token);

    MainController& m_main;
    QPointer<QWidget> m_dialogOldFirmwareDetected;
    QPointer<QLabel> m_lblOldFirmwareDetectedSoftwareVersion;

    // The heart-beat loops run one after another on one worker; a loop goes on while the start
    // number it was queued with is the latest (a start and a stop each advance it).
    mutable std::mutex m_heartBeatMutex;
    std::condition_variable_any m_heartBeatWake;
    std::deque<std::function<void()>> m_heartBeatQueue;
    std::size_t m_heartBeatLoopsPending = 0; // queued, or taken and not yet ended
    std::uint64_t m_heartBeatGeneration = 0;
    bool m_sendBreHeartBeat = false;
    std::chrono::milliseconds m_heartBeatPeriod{500};
    std::function<std::shared_ptr<TorvelUsbCommunicator>()> m_torvelCommunicator;
    utility::WorkerThread m_heartBeatExecutor; // last: joined before the fields above go
};

} // namespace gantrel::core::controllers
