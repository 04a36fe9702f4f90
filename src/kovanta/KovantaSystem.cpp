#include "kovanta/KovantaSystem.h"

#include "connectivity/CANManager.h"
#include "connectivity/CANif.h"
#include "kovanta/Battery.h"
#include "kovanta/ConnectorBracket.h"
#include "kovanta/DriveUnit.h"
#include "kovanta/IntegrationCable.h"
#include "kovanta/KICBootloader.h"
#include "kovanta/KovantaModule.h"
#include "kovanta/ProcessedMessage.h"
#include "kovanta/Remote.h"
#include "kovanta/TorqueSensor.h"
#include "kovanta/VCU.h"
#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <condition_variable>

namespace gantrel::kovanta {

using connectivity::CANif;
using connectivity::CANInterfaceType;
using connectivity::CanConfig;

KovantaSystem::KovantaSystem() : KovantaSystem(Options{}) {}

KovantaSystem::KovantaSystem(Options options)
    : m_options(options)
    , m_driveUnit(KovantaModule::create<DriveUnit>())
    , m_battery(KovantaModule::create<Battery>())
    , m_torqueSensor(KovantaModule::create<TorqueSensor>())
    , m_vcu(KovantaModule::create<VCU>())
    , m_connectorBracket(KovantaModule::create<ConnectorBracket>())
    , m_remote(KovantaModule::create<Remote>())
    , m_integrationCable(KovantaModule::create<IntegrationCable>())
{
    m_logReader = eventlog::makeLogReader(*this);
}

KovantaSystem::~KovantaSystem()
{
    if (m_registered.load()) {
        if (m_registration.valid())
            m_registration.wait(); // a background registration ends before the removal
        manager().removeListener(this);
    }
    if (m_checkThread.joinable()) {
        m_checkThread.requestStop();
        m_checkThread.join();
    }
    forceSetCANInterface(nullptr);
}

std::shared_ptr<KovantaSystem> KovantaSystem::externalSystem()
{
    return externalSystem(Options{});
}

std::shared_ptr<KovantaSystem> KovantaSystem::externalSystem(Options options)
{
    auto system = std::make_shared<KovantaSystem>(options);
    system->m_external = true;
    system->setUpConnectivity(false);
    system->runConnectivityCheckLoop();
    return system;
}

connectivity::CANManager &KovantaSystem::manager() const
{
    return m_options.manager ? *m_options.manager : connectivity::CANManager::getInstance();
}

void KovantaSystem::setUpConnectivity(bool allInterfaces)
{
    if (m_registered.exchange(true))
        return;
    auto done = std::make_shared<std::promise<void>>();
    m_registration = done->get_future().share();
    auto registerNow = [this, allInterfaces, done] {
        try {
            if (allInterfaces)
                manager().addListener(this, {CANInterfaceType::SOCKET_CAN, CANInterfaceType::VIRTUAL_SOCKET_CAN,
                                             CANInterfaceType::PEAK, CANInterfaceType::KOVANTA_DONGLE});
            else
                manager().addListener(this, {CANInterfaceType::KOVANTA_DONGLE});
        } catch (const std::exception &e) {
            KovantaModule::logError(QStringLiteral("Kovanta system: registration failed: ") + QString::fromUtf8(e.what()));
        }
        // The integration cable's serial bootloader client watches for its port from now on.
        try {
            if (auto *kic = dynamic_cast<KICBootloader *>(&m_integrationCable->getBootloader()))
                kic->setUpConnectivity();
        } catch (const std::exception &e) {
            KovantaModule::logError(QStringLiteral("Kovanta system: serial bootloader set-up failed: ")
                                    + QString::fromUtf8(e.what()));
        }
        done->set_value();
    };
    if (m_options.registerInBackground)
        m_options.registerInBackground(std::move(registerNow));
    else
        registerNow();
}

bool KovantaSystem::waitUntilRegistered(std::chrono::milliseconds timeout) const
{
    return !m_registration.valid() || m_registration.wait_for(timeout) == std::future_status::ready;
}

void KovantaSystem::runConnectivityCheckLoop()
{
    if (m_checking.exchange(true))
        return;
    m_checkThread = utility::WorkerThread("Kovanta-Connectivity", [this](std::stop_token token) { runChecks(token); });
}

// Fixed rate: each run is due one period after the previous run was due; runs that fell due
// while one was late follow at once.
void KovantaSystem::runChecks(std::stop_token token)
{
    auto due = std::chrono::steady_clock::now();
    std::mutex mutex;
    std::condition_variable_any wake;
    while (!token.stop_requested()) {
        checkConnectivity();
        due += m_options.checkPeriod;
        std::unique_lock lock(mutex);
        wake.wait_until(lock, token, due, [] { return false; });
    }
}

bool KovantaSystem::checkConnectivity()
{
    bool flipped = false;
    bool connected = false;
    {
        std::lock_guard lock(m_checkMutex);
        const bool old = m_connected.load();
        const bool vcu = m_vcu->updateConnected();
        const bool driveUnit = m_driveUnit->updateConnected();
        const bool torqueSensor = m_torqueSensor->updateConnected();
        const bool battery = m_battery->updateConnected();
        const bool connectorBracket = m_connectorBracket->updateConnected();
        const bool remote = m_remote->updateConnected();
        m_integrationCable->updateConnected(); // evaluated, not counted
        connected = driveUnit || torqueSensor || battery || vcu || connectorBracket || remote;
        m_connected.store(connected);
        flipped = connected != old;
    }
    if (flipped)
        fireChanged();
    return connected;
}

connectivity::CanConfig KovantaSystem::acceptsCanConfig() const
{
    return CanConfig::FD;
}

void KovantaSystem::handleConnected(const std::shared_ptr<CANif> &interface)
{
    if (!interface || interface->getCurrentCanConfig() != CanConfig::FD)
        return;
    const auto bound = getCANIf();
    if (bound && bound->isConnected())
        return; // a working interface is not displaced
    forceSetCANInterface(interface);
}

void KovantaSystem::handleDisconnected(const std::shared_ptr<CANif> &interface)
{
    if (!interface || interface != getCANIf())
        return;
    auto next = manager().getAnyCANIf(CanConfig::FD);
    if (next == interface)
        next = nullptr;
    forceSetCANInterface(next);
}

void KovantaSystem::forceSetCANInterface(const std::shared_ptr<CANif> &interface)
{
    std::lock_guard bind(m_bindMutex);
    const auto old = getCANIf();
    if (old == interface)
        return;
    if (interface && !interface->supportsConfig(CanConfig::FD))
        return;
    if (old)
        old->removeMessageListener(this, {});
    {
        std::lock_guard lock(m_ifMutex);
        m_canIf = interface;
    }
    if (interface)
        interface->addMessageListener(this, std::span<const std::int32_t>(ChallengeIds));
    for (KovantaModule *module : modules())
        module->setCANIf(interface);
}

std::shared_ptr<CANif> KovantaSystem::getCANIf() const
{
    std::lock_guard lock(m_ifMutex);
    return m_canIf;
}

void KovantaSystem::receiveCANMessage(const connectivity::CANMessage &message)
{
    const ProcessedMessage processed(message);
    processed.updateChallenges();
}

eventlog::LogReader::Records KovantaSystem::readLogs(const eventlog::LogReader::Progress &progress,
                                                     const eventlog::LogReader::BlockConsumer &blockConsumer)
{
    try {
        return m_logReader->readAllLogs(progress, blockConsumer);
    } catch (const utility::InterruptedError &) {
        return {};
    }
}

std::vector<KovantaModule *> KovantaSystem::modules() const
{
    return {m_driveUnit.get(), m_torqueSensor.get(),    m_vcu.get(), m_battery.get(), m_connectorBracket.get(),
            m_remote.get(),    m_integrationCable.get()};
}

} // namespace gantrel::kovanta
