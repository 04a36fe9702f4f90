#include "core/controllers/brenna/BreMainDuties.h"

#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelManager.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/helpers/Utilities.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"
#include "core/controllers/brenna/TorqueCalibrationController.h"
#include "core/controllers/brenna/TorvelModelCommunicator.h"
#include "core/helpers/riding_behaviour/brenna/LegacyPresetMigration.h"
#include "core/process/brenna/BrennaProcessContext.h"
#include "core/process/brenna/FWUpdate/FWUpdater.h"
#include "core/process/brenna/data/TorvelModelRecordSource.h"
#include "core/settings/Settings.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <future>

namespace gantrel::core::controllers {

BreMainDuties::BreMainDuties(MainController& main) : m_main(main)
{
    m_main.provideRoot<arvion::torvel::Torvel>([] { return arvion::torvel::TorvelManager::getTorvel(); });
    // A unit update crossing firmware 2.2 replaces an older preset the unit still holds; the
    // profiles live with the helpers, which the updater's process code does not link.
    process::FWUpdate::FWUpdater::setProfileMigration(
        [](arvion::torvel::Torvel& unit) { helpers::riding_behaviour::LegacyPresetMigration::run(unit); });
    // The heart-beat goes over the Torvel model's USB link (absent once the controller goes).
    setTorvelCommunicatorProvider(m_main.whileAlive([](MainController& c) -> std::shared_ptr<TorvelUsbCommunicator> {
        return std::make_shared<TorvelModelCommunicator>(c.root<arvion::torvel::Torvel>());
    }));
}

BreMainDuties::~BreMainDuties()
{
    process::FWUpdate::FWUpdater::setProfileMigration({});
    shutdown();
}

void BreMainDuties::showBootloaderNote(MainController& main, bool inBootloader)
{
    if (auto* dialogs = main.dialogs())
        showBootloaderNote(*dialogs, inBootloader);
}

void BreMainDuties::showBootloaderNote(MainWindowDialogs& dialogs, bool inBootloader)
{
    dialogs.setNotConnectedNote(inBootloader ? helpers::Utilities::getLocalizedString(
                                    QStringLiteral("brenna.bootloader.footer"),
                                    QStringLiteral("BRENNA UNIT IN BOOTLOADER - UPDATE THE FIRMWARE"))
                                             : QString());
}

void BreMainDuties::connectDialogs(MainWindowDialogs& dialogs)
{
    const auto torvel = m_main.root<arvion::torvel::Torvel>();
    showBootloaderNote(dialogs, torvel && !torvel->isConnected() && torvel->getStatus().isBootloaderUSBConnected());
}

void BreMainDuties::watchSystem()
{
    auto torvel = m_main.root<arvion::torvel::Torvel>();
    QPointer<MainController> main(&m_main);
    std::weak_ptr<arvion::torvel::Torvel> weakTorvel = torvel;
    m_main.observe(*torvel, [main, weakTorvel] {
        const auto t = weakTorvel.lock();
        const bool connected = t && t->isConnected();
        const bool inBootloader = t && !connected && t->getStatus().isBootloaderUSBConnected();
        QMetaObject::invokeMethod(
            main.data(),
            [main, connected, inBootloader] {
                if (!main)
                    return;
                connected ? main->addConnectedSystem(helpers::ProductFamily::BRENNA)
                          : main->removeConnectedSystem(helpers::ProductFamily::BRENNA);
                showBootloaderNote(*main, inBootloader);
            },
            Qt::QueuedConnection);
    });
    if (torvel->isConnected())
        m_main.addConnectedSystem(helpers::ProductFamily::BRENNA);
    showBootloaderNote(m_main, !torvel->isConnected() && torvel->getStatus().isBootloaderUSBConnected());
}

void BreMainDuties::fillDeviceRefs(BaseController& controller)
{
    if (auto* refs = dynamic_cast<BrennaDeviceRefs*>(&controller))
        refs->m_torvel = m_main.root<arvion::torvel::Torvel>();
}

void BreMainDuties::installProcessContext()
{
    process::BrennaProcessContext::Providers p;
    p.torvel = m_main.whileAlive([](MainController& c) { return c.root<arvion::torvel::Torvel>(); });
    p.torvelRecordSource = m_main.whileAlive([](MainController& c) -> std::shared_ptr<data::TorvelRecordSource> {
        return data::TorvelModelRecordSource::fromTorvel(c.root<arvion::torvel::Torvel>());
    });
    // A start of the Torvel's live data for a process; an absent controller gives a failed start.
    p.startTorvelLiveData = [torvelOf = p.torvel](const QString& requester) -> std::future<bool> {
        const std::shared_ptr<arvion::torvel::Torvel> torvel = torvelOf();
        if (!torvel) {
            std::promise<bool> failed;
            failed.set_value(false);
            return failed.get_future();
        }
        return torvel->startLiveData(requester);
    };
    // The Brenna calibration's heart-beat (these duties live as long as the controller).
    p.startBreHeartBeat = m_main.whileAlive([this](MainController&) { startSendingBreHeartBeat(); });
    p.stopBreHeartBeat = m_main.whileAlive([this](MainController&) { stopSendingBreHeartBeat(); });
    process::BrennaProcessContext::install(std::move(p));
}

void BreMainDuties::removeProcessContext()
{
    process::BrennaProcessContext::install({});
}

void BreMainDuties::openCalibrationProcess()
{
    MainController::ProcessWindow window;
    window.make = [] { return std::make_shared<TorqueCalibrationController>(); };
    window.registerView = [](ViewLoader& loader) { TorqueCalibrationController::registerView(loader); };
    window.close = [](BaseController& c) { static_cast<TorqueCalibrationController&>(c).close(); };
    m_main.openProcessWindow(window, QStringLiteral("calibration.dialog.title"),
                             QStringLiteral("Error opening Torque Calibration Process: "));
}

void BreMainDuties::shutdown()
{
    if (m_heartBeatExecutor.joinable()) {
        m_heartBeatExecutor.requestStop();
        m_heartBeatExecutor.join();
    }
}

void BreMainDuties::bindView(QWidget* root)
{
    m_dialogOldFirmwareDetected = root->findChild<QWidget*>(QStringLiteral("dialogOldFirmwareDetected"));
    m_lblOldFirmwareDetectedSoftwareVersion =
        root->findChild<QLabel*>(QStringLiteral("lblOldFirmwareDetectedSoftwareVersion"));
}

void BreMainDuties::handleFamilyLoaded()
{
    const auto role = m_main.role();
    if (role == auth::AuthRoles::VELKO_SUPERUSER || role == auth::AuthRoles::OEM_PRODUCTION)
        return;
    const auto text = m_main.root<arvion::torvel::Torvel>()->softwareVersion();
    if (!text)
        return;
    const auto v = MainController::softwareVersionNumber(*text);
    if (!v)
        return;
    if (*v < TORVEL_MIN_SOFTWARE_VERSION) {
        if (m_lblOldFirmwareDetectedSoftwareVersion)
            m_lblOldFirmwareDetectedSoftwareVersion->setText(settings::Settings::numberText(*v));
        if (m_dialogOldFirmwareDetected) {
            m_dialogOldFirmwareDetected->show();
            m_dialogOldFirmwareDetected->raise();
        }
        if (auto c = utility::OutputConsole::instance())
            c->debugMessage(QStringLiteral("Outdated software version detected ") + settings::Settings::numberText(*v)
                            + QStringLiteral(".Please update!"));
    } else if (m_dialogOldFirmwareDetected && m_dialogOldFirmwareDetected->isVisible()) {
        m_dialogOldFirmwareDetected->hide();
    }
}

std::array<std::uint8_t, 3> BreMainDuties::heartBeatVersion(qint64 rawVersion, const QString& text)
{
    if (rawVersion != 0)
        return {std::uint8_t((rawVersion >> 32) & 0xFF), std::uint8_t((rawVersion >> 24) & 0xFF),
                std::uint8_t((rawVersion >> 16) & 0xFF)};
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([1-9]\\d*)\\.(\\d+)(\\.(\\d+))?(?:-([a-zA-Z0-9]+))?")));
    QString plain = text;
    plain.remove(QLatin1Char('v'));
    const auto match = pattern.match(plain);
    if (!match.hasMatch())
        return {0, 0, 0};
    const auto byte = [&match](int group) { return std::uint8_t(match.captured(group).toULongLong() & 0xFF); };
    return {byte(1), byte(2), match.hasCaptured(4) ? byte(4) : std::uint8_t(0)};
}

void BreMainDuties::setTorvelCommunicatorProvider(std::function<std::shared_ptr<TorvelUsbCommunicator>()> provider)
{
    std::lock_guard lock(m_heartBeatMutex);
    m_torvelCommunicator = std::move(provider);
}

void BreMainDuties::setHeartBeatPeriod(std::chrono::milliseconds period)
{
    std::lock_guard lock(m_heartBeatMutex);
    m_heartBeatPeriod = period;
}

bool BreMainDuties::isSendingBreHeartBeat() const
{
    std::lock_guard lock(m_heartBeatMutex);
    return m_sendBreHeartBeat;
}

std::size_t BreMainDuties::heartBeatLoopsPending() const
{
    std::lock_guard lock(m_heartBeatMutex);
    return m_heartBeatLoopsPending;
}

void BreMainDuties::startSendingBreHeartBeat()
{
    const auto version = heartBeatVersion(ServiceGantrelApp::getGantrelRawVersion(),
                                          ServiceGantrelApp::getGantrelVersion());
    QByteArray payload(5, char(0));
    payload[0] = char(version[0]);
    payload[1] = char(version[1]);
    payload[2] = char(version[2]);
    payload[3] = char(static_cast<int>(m_main.role()));
    std::lock_guard lock(m_heartBeatMutex);
    // A new start number ends the loop running now at its next check.
    const std::uint64_t generation = ++m_heartBeatGeneration;
    m_sendBreHeartBeat = false;
    if (!m_heartBeatExecutor.joinable())
        m_heartBeatExecutor = utility::WorkerThread("BreHeartBeat",
                                                    [this](std::stop_token token) { runHeartBeatExecutor(token); });
    m_heartBeatQueue.push_back([this, generation, payload] { runHeartBeatLoop(generation, payload); });
    ++m_heartBeatLoopsPending;
    m_heartBeatWake.notify_all();
}

void BreMainDuties::stopSendingBreHeartBeat()
{
    std::lock_guard lock(m_heartBeatMutex);
    ++m_heartBeatGeneration;
    m_sendBreHeartBeat = false;
    m_heartBeatWake.notify_all();
}

void BreMainDuties::runHeartBeatExecutor(std::stop_token token)
{
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_heartBeatMutex);
            if (!m_heartBeatWake.wait(lock, token, [this] { return !m_heartBeatQueue.empty(); }))
                return;
            task = std::move(m_heartBeatQueue.front());
            m_heartBeatQueue.pop_front();
        }
        task();
        std::lock_guard lock(m_heartBeatMutex);
        --m_heartBeatLoopsPending;
    }
}

void BreMainDuties::runHeartBeatLoop(std::uint64_t generation, QByteArray payload)
{
    std::unique_lock lock(m_heartBeatMutex);
    if (generation != m_heartBeatGeneration)
        return; // stopped or started again before this loop began
    m_sendBreHeartBeat = true;
    const std::stop_token token = utility::ThisThread::stopToken();
    std::uint8_t counter = 0;
    while (true) {
        const auto communicator = m_torvelCommunicator ? m_torvelCommunicator() : nullptr;
        const auto period = m_heartBeatPeriod;
        lock.unlock();
        payload[4] = char(counter);
        try {
            if (!communicator)
                throw std::runtime_error("no USB communicator");
            communicator->sendHeartBeat(payload);
        } catch (const std::exception&) {
            lock.lock();
            break; // no unit to talk to: the loop ends silently
        }
        counter = std::uint8_t(counter + 1);
        lock.lock();
        if (m_heartBeatWake.wait_for(lock, token, period, [&] { return generation != m_heartBeatGeneration; }))
            break;
        if (token.stop_requested())
            break;
    }
    if (generation == m_heartBeatGeneration)
        m_sendBreHeartBeat = false;
}

} // namespace gantrel::core::controllers
