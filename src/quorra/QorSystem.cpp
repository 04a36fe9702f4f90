#include "quorra/QorSystem.h"

#include "connectivity/CANManager.h"
#include "connectivity/CANif.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraKeys.h"
#include "quorra/QuorraModule.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <type_traits>

namespace gantrel::quorra {

namespace {

using connectivity::CanConfig;
using connectivity::CANInterfaceType;

// Module classes become module-base objects one by one; until then they are held as plain
// objects and left out of the bus work.
template <typename T>
std::shared_ptr<T> makeModule()
{
    if constexpr (std::is_base_of_v<QuorraModule, T>)
        return QuorraModule::create<T>();
    else
        return std::make_shared<T>();
}

template <typename T>
QuorraModule *baseOf(const std::shared_ptr<T> &module)
{
    if constexpr (std::is_base_of_v<QuorraModule, T>)
        return module.get();
    else
        return nullptr;
}

bool isState(const QuorraModule *module, std::initializer_list<ModuleState> states)
{
    return module != nullptr && std::find(states.begin(), states.end(), module->getState()) != states.end();
}

std::int32_t challengeId()
{
    return QorCANMessage::idOf(QorCANMessage::CANID::MotorChallenge);
}

void logLine(const QString &text)
{
    if (auto console = utility::OutputConsole::instance())
        console->debugWarning(text);
}

// The store of the authenticated frames, built from the deployment's key set unless one is
// installed already. A store that does not load is not installed: authenticated frames then
// stay unavailable rather than built under any other key.
void publishKeyStore()
{
    if (QuorraKeys::findInstance())
        return;
    try {
        auto keys = QuorraKeys::fromSecrets(utility::Secrets::instance());
        if (keys && keys->isLoaded())
            QuorraKeys::install(keys);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Quorra key store not available: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

void QorSystem::ChallengeListener::receiveCANMessage(const connectivity::CANMessage &message)
{
    const QorCANMessage taken(message);
    (void)taken;
}

QorSystem::QorSystem(bool allInterfaceTypes) : QorSystem(Options{allInterfaceTypes, nullptr, {}, {}}) {}

QorSystem::QorSystem(Options options)
    : m_options(std::move(options))
    , m_bundleListeners(std::make_shared<const std::vector<std::shared_ptr<InstalledBundleListener>>>())
{
    publishKeyStore();
    m_firmwareHistory = std::make_unique<FirmwareHistory>();
    m_motor = makeModule<motor::Motor>();
    m_torqueSensor = makeModule<torquesensor::TorqueSensor>();
    m_display = makeModule<display::Display>();
    m_battery = makeModule<battery::Battery>();
    m_iotDevice = makeModule<iot::IoTDevice>();
    m_gearSensor = makeModule<gearsensor::GearSensor>();
    m_rangeExtender = makeModule<rangeextender::RangeExtender>();

    m_manager = m_options.manager ? m_options.manager : &connectivity::CANManager::getInstance();
    if (m_options.allInterfaceTypes)
        m_manager->addListener(this);
    else
        m_manager->addListener(this, {CANInterfaceType::UART2CAN});

    m_timer = utility::WorkerThread("QorSystem timer", [this](std::stop_token token) { runTimer(token); });

    m_motor->registerSubscriber<ModuleState>(this, motor::MotorProperty::CONNECTIVITY(), [this](const ModuleState &s) {
        if (s == ModuleState::APP_CONNECTED)
            disableSupport();
    });
}

QorSystem::~QorSystem()
{
    m_timer.requestStop();
    if (m_timer.joinable())
        m_timer.join();
    m_manager->removeListener(this);
    m_motor->removeAllSubscribers(this);
    std::lock_guard bind(m_bindMutex);
    std::shared_ptr<connectivity::CANif> bound;
    {
        std::lock_guard lock(m_ifMutex);
        bound = std::move(m_canIf);
    }
    if (bound)
        bound->removeMessageListener(&m_challengeListener, {challengeId()});
    // Pages may still hold modules: none stays bound to the bus after the system.
    for (QuorraModule *module : bindingOrder())
        module->setCANIf(nullptr);
}

std::int64_t QorSystem::now() const
{
    if (m_options.clock)
        return m_options.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::vector<QuorraModule *> QorSystem::bindingOrder() const
{
    std::vector<QuorraModule *> modules;
    for (QuorraModule *m : {baseOf(m_motor), baseOf(m_torqueSensor), baseOf(m_display), baseOf(m_battery),
                            baseOf(m_iotDevice), baseOf(m_gearSensor), baseOf(m_rangeExtender)})
        if (m)
            modules.push_back(m);
    return modules;
}

// --- binding ----------------------------------------------------------------------------------

std::shared_ptr<connectivity::CANif> QorSystem::getCANIf() const
{
    std::lock_guard lock(m_ifMutex);
    return m_canIf;
}

void QorSystem::forceSetCANInterface(const std::shared_ptr<connectivity::CANif> &interface)
{
    {
        std::lock_guard bind(m_bindMutex);
        const auto previous = getCANIf();
        if (previous == interface)
            return;
        if (interface && !interface->supportsConfig(CanConfig::CLASSIC))
            return;
        if (previous)
            previous->removeMessageListener(&m_challengeListener, {challengeId()});
        {
            std::lock_guard lock(m_ifMutex);
            m_canIf = interface;
        }
        if (interface)
            interface->addMessageListener(&m_challengeListener, {challengeId()});
        for (QuorraModule *module : bindingOrder())
            module->setCANIf(interface);
    }
    fireChanged();
}

void QorSystem::handleConnected(const std::shared_ptr<connectivity::CANif> &interface)
{
    if (!interface || interface->getCurrentCanConfig() != CanConfig::CLASSIC)
        return;
    const auto bound = getCANIf();
    if (!bound || !bound->isConnected())
        forceSetCANInterface(interface);
}

void QorSystem::handleDisconnected(const std::shared_ptr<connectivity::CANif> &interface)
{
    if (!interface || interface != getCANIf())
        return;
    auto next = m_manager->getAnyCANIf(CanConfig::CLASSIC);
    if (next == interface)
        next = nullptr; // the registry may still list the interface that goes
    forceSetCANInterface(next);
}

// --- timer ----------------------------------------------------------------------------------

bool QorSystem::updateConnected()
{
    QuorraModule *const display = baseOf(m_display);
    QuorraModule *const motor = baseOf(m_motor);
    QuorraModule *const torqueSensor = baseOf(m_torqueSensor);
    QuorraModule *const battery = baseOf(m_battery);
    QuorraModule *const rangeExtender = baseOf(m_rangeExtender);
    bool connected = false;
    for (QuorraModule *counted : {display, motor, torqueSensor, battery, rangeExtender})
        if (counted && counted->updateConnected())
            connected = true;
    // Refreshed, but not counted.
    for (QuorraModule *other : {baseOf(m_iotDevice), baseOf(m_gearSensor)})
        if (other)
            other->updateConnected();
    if (m_connected.exchange(connected) != connected)
        fireChanged();
    return connected;
}

namespace {

// The battery's prepared deep-sleep write set, once the battery module offers it.
template <typename B>
bool writeDeepSleepSet(B &battery)
{
    if constexpr (requires(B & b) { b.writeParameters(b.getDeepSleepParameters()); })
        return battery.writeParameters(battery.getDeepSleepParameters());
    else
        return false;
}

} // namespace

bool QorSystem::writeBatteryKeepAlive()
{
    return writeDeepSleepSet(*m_battery);
}

void QorSystem::timerTick()
{
    updateConnected();
    const std::int64_t t = now();
    const auto &timings = m_options.timings;
    if (t - m_lastMotorSetAliveTime.load() >= timings.keepAliveMs && m_motor->setBikeAlive())
        m_lastMotorSetAliveTime = t;
    QuorraModule *const battery = baseOf(m_battery);
    const bool batteryApp = isState(battery, {ModuleState::APP_CONNECTED});
    if (t - m_lastBatterySetAliveTime.load() >= timings.keepAliveMs && batteryApp && writeBatteryKeepAlive())
        m_lastBatterySetAliveTime = t;
    if (!m_motor->isAppConnected())
        m_lastMotorSetAliveTime = t - timings.backdateMs;
    if (!batteryApp)
        m_lastBatterySetAliveTime = t - timings.backdateMs;
}

void QorSystem::runTimer(std::stop_token token)
{
    auto next = std::chrono::steady_clock::now();
    while (!token.stop_requested()) {
        try {
            timerTick();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Quorra system timer: ") + QString::fromLocal8Bit(e.what()));
        }
        next += m_options.timings.tick;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
        if (wait.count() > 0 && !utility::ThisThread::sleepFor(wait))
            return;
        if (wait.count() <= 0)
            next = std::chrono::steady_clock::now(); // fell behind: no burst of late runs
    }
}

void QorSystem::disableSupport()
{
    motor::Motor *const motor = m_motor.get();
    const auto pause = m_options.timings.supportPause;
    // On a background task of the motor: shutting the motor down ends the waits.
    motor->runTask([motor, pause] {
        for (int i = 0; i < 3; ++i) {
            if (!utility::ThisThread::sleepFor(pause))
                return;
            motor->writeParameter(motor::parameters::MotorParam::SupMode, {0});
        }
    });
}

// --- installed bundle -----------------------------------------------------------------------

void QorSystem::guessInstalledBundle()
{
    QuorraModule *const motor = baseOf(m_motor);
    QuorraModule *const display = baseOf(m_display);
    QuorraModule *const battery = baseOf(m_battery);
    QuorraModule *const torqueSensor = baseOf(m_torqueSensor);
    const std::initializer_list<ModuleState> anyMode{ModuleState::APP_CONNECTED, ModuleState::BL_CONNECTED,
                                                     ModuleState::TEST_CONNECTED};
    QString answer;
    if (isState(motor, anyMode) || isState(torqueSensor, {ModuleState::APP_CONNECTED})
        || isState(battery, {ModuleState::APP_CONNECTED}) || isState(display, anyMode)) {
        const std::array<const QuorraModule *, 4> modules{motor, display, battery, torqueSensor};
        answer = m_firmwareHistory->lockUpMatch(modules);
    }
    std::shared_ptr<const std::vector<std::shared_ptr<InstalledBundleListener>>> listeners;
    {
        std::lock_guard lock(m_bundleMutex);
        listeners = m_bundleListeners;
    }
    for (const auto &listener : *listeners)
        listener->installedBundleChanged(answer);
}

void QorSystem::addInstalledBundleChangeListener(const std::shared_ptr<InstalledBundleListener> &listener)
{
    if (!listener)
        return;
    {
        std::lock_guard lock(m_bundleMutex);
        if (std::find(m_bundleListeners->begin(), m_bundleListeners->end(), listener) != m_bundleListeners->end())
            return;
        auto next = std::make_shared<std::vector<std::shared_ptr<InstalledBundleListener>>>(*m_bundleListeners);
        next->push_back(listener);
        m_bundleListeners = std::move(next);
    }
    guessInstalledBundle();
}

void QorSystem::updateOnlineBundleHistory(FirmwareHistory::BundleList &bundles)
{
    m_firmwareHistory->updateOnlineBundles(bundles);
    guessInstalledBundle();
}

} // namespace gantrel::quorra
