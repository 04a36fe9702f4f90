#pragma once
// Base of every Quorra bus module (motor, torque sensor, battery, range extender, display, IoT
// module, gear sensor): its identity and CAN wiring, the connection state derived from what was
// heard of it in the last 1200 ms, the binding to one CAN interface, the last heart-beat's data,
// the live-value keys with their subscribers, and the parameter request protocol (batch and
// single reads, writes, executes, and the motor's factory-test requests).
//
// The base stands on the module core the device families share (connectivity::ModuleCore: the
// binding, the shut-down, the ConnectionTracker and the skeleton of a state change, the
// ModuleProperties with the subscribers and last values under each key, and the
// ModuleTaskRunner with the serial executor and background tasks) and fills in its hooks. Its
// own parts are a SubscriberRegistry (who subscribed to which key) and one RequestEngine for
// plain, authenticated and factory-test requests.
//
// How a module class is built on the base:
// - Derive from QuorraModule; the constructor takes a QuorraModule::Key as its first argument
//   and passes it on with the role and the module's state and heart-beat keys (and, as last
//   argument, the key of its main status frame for the standing subscription). Keys are
//   process-wide constants of the module's key table (Property<T>, declared there, outliving
//   every module); the subscribers and values under a key are this module's alone, so
//   modules of one type never see each other's values, and shutDown() drops them.
// - Make modules only with QuorraModule::create<Module>(args...): it returns a shared_ptr whose
//   deleter calls shutDown() before the destructor runs, so no frame, state change or task
//   reaches a half-destroyed module and no module class has to remember shutDown(). Without a
//   Key a module cannot be built any other way. The owner (the Quorra system) drops its
//   shared_ptr from a thread that is not one of the module's own.
// - Override the hooks: handleQorCANMessage (every valid frame that is no parameter answer, on
//   a CAN dispatcher thread: decode and dispatchProperty, never block there), handleStateChange
//   (on the module's serial executor, one change at a time and in order; may read parameters),
//   readEssentialParameters (on a background task after every entry into APP_CONNECTED; may
//   block on reads), handleParameters (after a complete batch read, on the reading thread), and
//   where needed readOnceOnly and writeParameters.
// - Publish values with dispatchProperty(key, value). Subscribers are called on the publishing
//   thread; the state key is published on the serial executor. A subscriber that lives on the
//   UI thread registers with a QObject context and is called there, never after the context is
//   destroyed or after its removal returned.
// - Blocking work of a subscriber or a hook on a dispatcher thread goes to runTask().
//
// Threads: heart-beats and key frames arrive on the interface's dispatcher threads; the system
// timer calls updateConnected; any thread may read the accessors, register subscribers and
// run requests (reads block: never on the UI thread or a dispatcher thread). A state change is
// claimed by exactly one caller and its actions run on the serial executor; waitUntilQuiet()
// waits until every change claimed so far has run.
#include "connectivity/ModuleCore.h"
#include "connectivity/ModuleFactory.h"
#include "quorra/Bootloader.h"
#include "quorra/DeviceRole.h"
#include "quorra/DeviceStatus.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/ModuleType.h"
#include "quorra/ModulePropertySubscriber.h"
#include "quorra/Property.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraError.h"
#include "quorra/RequestEngine.h"
#include "quorra/parameters/FCTParam.h"
#include "quorra/parameters/Param.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/PieceValues.h"
#include "utility/GatedConsumer.h"
#include "utility/PropertySlot.h"
#include "utility/SubscriberRegistry.h"
#include "utility/SubscriptionGate.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace gantrel::connectivity {
class CANif;
}
namespace gantrel::utility {
class ProgressNotifier;
}

namespace gantrel::quorra {

class FirmwareBundle;
namespace display {
class NordicBootloader;
}

// One module's subscribers and last value under a key of type T.
template <typename T>
using PropertySlot = utility::PropertySlot<T, ModulePropertySubscriber<T>>;
using utility::SubscriptionGate;

class QuorraModule : public connectivity::ModuleCore, public connectivity::ModuleFactory<QuorraModule>
{
public:
    using CANID = QorCANMessage::CANID;

    // Timing constants of the connection window and the request protocol.
    struct Timings
    {
        std::int64_t connectionWindowMs = 1200;   // heard less than this ago: connected
        std::int64_t requestPauseMs = 3;          // between the requests of a batch pass
        std::int64_t batchWaitPerRequestMs = 500; // per request still unanswered after a pass
        int batchPasses = 3;
        std::int64_t singleReadTimeoutMs = 1000;
        int singleReadTries = 3;
        std::int64_t fctReadTimeoutMs = 500;
        int fctReadTries = 3;
    };

    // The CAN ids of one role's parameter protocol (NOT_QUORRA where the role has none).
    struct CanWiring
    {
        CANID req = CANID::NOT_QUORRA;
        CANID reqAuth = CANID::NOT_QUORRA;
        CANID resp = CANID::NOT_QUORRA;
        CANID respAuth = CANID::NOT_QUORRA;
        std::optional<CANID> reqTest;
        std::optional<CANID> respTest;
    };
    static CanWiring wiringOf(DeviceRole role);

    ~QuorraModule() override;
    QuorraModule(const QuorraModule &) = delete;
    QuorraModule &operator=(const QuorraModule &) = delete;

    // --- identity and heart-beat data -------------------------------------------------------
    DeviceRole getRole() const { return m_role; }
    std::optional<ModuleType> getType() const;
    std::optional<DeviceStatus> getDeviceStatus() const;
    int getHWVersion() const { return m_hwVersion.load(); }
    std::uint64_t getRawFWVersion() const { return m_rawFWVersion.load(); }
    std::optional<QString> getFWVersion() const;
    std::optional<std::uint64_t> getRawBlFWVersion() const;
    // In BL_CONNECTED the bootloader is asked (nothing when it does not answer); otherwise the
    // version known from the heart-beats.
    virtual std::optional<std::uint64_t> getBootloaderFWVersion() const;
    std::optional<QString> getSerialNumber() const;
    std::int64_t getLastMessageTime() const { return tracker().lastMessageTime(); }
    std::shared_ptr<connectivity::CANif> getCaNif() const { return getCANIf(); }
    const CanWiring &getWiring() const { return m_wiring; }
    // Whether the role has parameter ids at all; a module without them sends no request.
    bool hasParameterIds() const { return m_wiring.req != CANID::NOT_QUORRA; }

    bool isConnected() const;
    bool inBootloaderMode() const { return getState() == ModuleState::BL_CONNECTED; }
    bool isTestConnected() const { return getState() == ModuleState::TEST_CONNECTED; }

    // --- bootloader -------------------------------------------------------------------------
    // The module's bootloader client (for the display its serial DFU client), kept for life.
    Bootloader &getBootloader() const { return *m_bootloader; }
    // The display's DFU client; nullptr for every other role.
    display::NordicBootloader *getDfuBootloader() const { return m_dfuBootloader; }
    // Flash an application or a bootloader image; only in BL_CONNECTED (a bootloader image only
    // while the heart-beat status is BL_UPDATER). The notifier, when given, is told the result.
    bool flashFirmware(std::span<const std::uint8_t> image, utility::ProgressNotifier *notifier);
    bool flashBootloaderFirmware(std::span<const std::uint8_t> image, utility::ProgressNotifier *notifier,
                                 const Bootloader::Confirmation &confirmation);
    bool flashFirmware(std::span<const std::uint8_t> image, utility::ProgressNotifier *notifier, bool isBootloaderImage,
                       const Bootloader::Confirmation &confirmation);
    // Leaves the bootloader: starts the application, or aborts the display's DFU transfer.
    void restartBootloader();
    // Whether the bootloader updater finds the application bootable (never for the display).
    bool testBootloader();
    // Sends the bootloader an identify command, to catch it after a restart.
    void triggerBootloader();
    // Whether the bundle holds an image for this module, and whether it holds a newer one.
    bool canBeFlashedWith(const FirmwareBundle &bundle) const;
    bool canBeUpdatedWith(const FirmwareBundle &bundle) const;

    // --- heart-beat, state and interface binding --------------------------------------------
    // Takes over one decoded heart-beat, re-evaluates the state and publishes the heart-beat.
    virtual void handleHeartBeat(const HeartBeat &heartBeat);
    // Re-evaluates the connection state; a change is claimed here and its actions are queued on
    // the serial executor. Returns whether the module counts as connected.
    bool updateConnected() override;
    void startListeningTo(const PropertyBase &key);
    void stopListeningTo(const PropertyBase &key);

    // --- keys and subscribers ---------------------------------------------------------------
    // Subscribes a consumer for the owner; a second consumer of the same owner and key replaces
    // (and unsubscribes) the first. An empty consumer raises InvalidArgumentError. With a
    // context, values are queued to the context's thread and dropped once it is destroyed.
    template <typename T>
    void registerSubscriber(const void *owner, Property<T> &key, std::function<void(const T &)> consumer,
                            const QObject *context = nullptr);
    template <typename T>
    void registerPropertySubscriber(const std::shared_ptr<ModulePropertySubscriber<T>> &subscriber, Property<T> &key);
    // Once these return, the removed subscribers are never called again (a delivery still
    // running on another thread is waited for; one's own delivery is not).
    template <typename T>
    void removePropertySubscriber(const ModulePropertySubscriber<T> *subscriber, Property<T> &key);
    void removeSubscribers(const void *owner, std::initializer_list<const PropertyBase *> keys);
    void removeAllSubscribers(const void *owner);
    // Re-decides listening for every key the module has seen.
    void refreshSubscribers();
    // This module's subscribers under the key, and the last value it published there while it
    // had subscribers (nothing after shutDown()).
    std::size_t subscriberCount(const PropertyBase &key) const { return properties().subscriberCount(&key); }
    bool hasSubscribers(const PropertyBase &key) const { return subscriberCount(key) > 0; }
    template <typename T>
    std::optional<T> getLastValue(const Property<T> &key) const;
    // Publishes a value; subscribers are called on this thread, a failing one is logged.
    template <typename T>
    void dispatchProperty(Property<T> &key, const T &value);

    Property<ModuleState> &getConnectivityProperty() const { return m_connectivityProperty; }
    Property<HeartBeat> &getHeartBeatProperty() const { return m_heartBeatProperty; }

    // --- parameter requests -----------------------------------------------------------------
    // Batch read into the set's Reader; true when every requested piece was answered.
    bool readParameters(parameters::Parameters &parameters);
    bool readParametersIgnoreFailed(parameters::Parameters &parameters);
    // Runs readParameters on a background task; the set is kept alive by the task.
    void readParametersAsync(std::shared_ptr<parameters::Parameters> parameters);
    // Single read: the value numbers, or nothing.
    std::optional<parameters::PieceValues> readParameter(const parameters::Param &piece);
    // True when every frame of the request was handed to the interface.
    bool writeParameter(const parameters::Param &piece, const parameters::PieceValues &values);
    virtual bool writeParameters(const parameters::Parameters &parameters);
    std::future<bool> writeParametersAsync(std::shared_ptr<const parameters::Parameters> parameters);
    bool executeParameter(const parameters::Param &piece, const parameters::PieceValues &values = {});
    // Batch execution is not offered: checks its gate and reports false.
    bool executeParameters(const parameters::Parameters *parameters);
    // Writes every frame of the message; false when a frame could not be handed over.
    bool sendQorCanMessage(const QorCANMessage &message);

    // Factory-test requests (the motor's, while TEST_CONNECTED).
    std::optional<parameters::PieceValues> readFCTParameter(const parameters::FCTParam &piece);
    bool readFCTParameters(parameters::Parameters &parameters);
    bool writeFCTParameter(const parameters::FCTParam &piece, const parameters::PieceValues &values);
    bool writeFCTParameters(const parameters::Parameters &parameters);
    bool executeFCTParameter(const parameters::FCTParam &piece, const parameters::PieceValues &values = {});
    bool executeFCTParameters(const parameters::Parameters *parameters);

    // The frame entry for the module's answer ids and key frames.
    void receiveCANMessage(const connectivity::CANMessage &message) override;

    // The module core provides setCANIf, waitUntilQuiet, runTask (a task must not outlive the
    // module's objects it uses), the console lines and shutDown (create()'s deleter calls it;
    // after it no hook or subscriber is called by the module and no subscription is taken).

    // Tests: shorter timings (set before the module is used).
    void setTimings(const Timings &timings) { m_timings = timings; }
    const Timings &timings() const { return m_timings; }

protected:
    QuorraModule(Key key, DeviceRole role, Property<ModuleState> &stateKey, Property<HeartBeat> &heartBeatKey);
    // With a standing subscription that keeps the key's frame listened to for the module's life.
    template <typename S>
    QuorraModule(Key key, DeviceRole role, Property<ModuleState> &stateKey, Property<HeartBeat> &heartBeatKey,
                 Property<S> &standingKey)
        : QuorraModule(key, role, stateKey, heartBeatKey)
    {
        registerSubscriber<S>(this, standingKey, [](const S &) {});
    }

    // Hooks of the subclasses.
    virtual void handleParameters(parameters::Parameters &parameters) = 0;
    virtual void handleQorCANMessage(const QorCANMessage &message) = 0;
    void handleStateChange(ModuleState oldState, ModuleState newState) override = 0;
    virtual void readEssentialParameters() = 0;
    // Pieces whose single read gives up after the first unanswered try (the IoT module's).
    virtual bool readOnceOnly(const parameters::Param &) const { return false; }

    void setSerialNumber(std::optional<QString> serialNumber);

private:
    friend class RequestEngine;

    class HeartBeatListener : public connectivity::CANMessageListener
    {
    public:
        explicit HeartBeatListener(QuorraModule &module) : m_module(module) {}
        void receiveCANMessage(const connectivity::CANMessage &message) override;

    private:
        QuorraModule &m_module;
    };

    // A consumer wrapped into a subscriber; with a context it posts each value to it.
    template <typename T>
    class ConsumerSubscriber : public ModulePropertySubscriber<T>
    {
    public:
        explicit ConsumerSubscriber(utility::GatedConsumer<T> consumer) : m_consumer(std::move(consumer)) {}
        void handle(const T &value) override { m_consumer(value); }

    private:
        const utility::GatedConsumer<T> m_consumer;
    };

    // The module core's hooks.
    void bindListeners(const std::shared_ptr<connectivity::CANif> &canIf) override;
    void unbindListeners(const std::shared_ptr<connectivity::CANif> &canIf) override;
    void bindBootloader(const std::shared_ptr<connectivity::CANif> &canIf) override;
    void enterState(ModuleState oldState, ModuleState newState) override;
    void announceState(ModuleState oldState, ModuleState newState) override;

    void handleHeartBeatFrame(const connectivity::CANMessage &message);
    void takeOverDfuInfo();
    void moveAnswerListeners(const std::shared_ptr<connectivity::CANif> &canIf, ModuleState state);
    // Adds the module to the ids' lists of canIf unless canIf is no longer its interface.
    void listenOn(const std::shared_ptr<connectivity::CANif> &canIf, std::span<const std::int32_t> ids);

    CANID requestEntry(const parameters::Param &piece, bool write, bool execute) const;
    bool isErrorAnswer(std::uint32_t id, bool flag) const;

    const DeviceRole m_role;
    const CanWiring m_wiring;
    Property<ModuleState> &m_connectivityProperty;
    Property<HeartBeat> &m_heartBeatProperty;
    const CANID m_heartBeatCanID;
    HeartBeatListener m_heartBeatListener{*this};
    Timings m_timings;

    std::atomic<int> m_hwVersion{0};
    std::atomic<std::uint64_t> m_rawFWVersion{0};

    mutable std::mutex m_dataMutex; // the optional heart-beat data and texts below
    std::optional<ModuleType> m_moduleType;
    std::optional<DeviceStatus> m_deviceStatus;
    std::optional<QString> m_fwVersion;
    std::optional<std::uint64_t> m_rawBlFWVersion;
    std::optional<QString> m_serialNumber;

    std::unique_ptr<Bootloader> m_bootloader;
    display::NordicBootloader *m_dfuBootloader = nullptr; // the same object, for the display
    // The time the DFU client last counted as hearing the display (not a CAN frame).
    std::atomic<std::int64_t> m_dfuHeardAt{-1};

    utility::SubscriberRegistry<PropertyBase> m_subscribers;
    RequestEngine m_engine{*this};
};

// --- templates --------------------------------------------------------------------------------

template <typename T>
void QuorraModule::registerSubscriber(const void *owner, Property<T> &key, std::function<void(const T &)> consumer,
                                      const QObject *context)
{
    if (!consumer) {
        m_subscribers.touch(owner); // the owner is known from now on
        throw InvalidArgumentError("registerSubscriber: no consumer");
    }
    auto gate = std::make_shared<SubscriptionGate>();
    auto wrapper = std::make_shared<ConsumerSubscriber<T>>(utility::GatedConsumer<T>(std::move(consumer), context, gate));
    // The context's link to the gate lasts as long as the subscription, not the context's life.
    const QMetaObject::Connection closing = closingLink(context, gate);
    const auto slot = properties().slotFor<PropertySlot<T>>(&key); // nullptr once shut down: nothing is taken
    const bool added = replaceSubscription(
        m_subscribers, owner, key, closing, [this, &key, raw = wrapper.get()] { removePropertySubscriber<T>(raw, key); },
        [&] { return slot && slot->addSubscriber(wrapper, gate) != nullptr; });
    if (!added)
        return;
    startListeningTo(key);
    if (isAppConnected()) {
        if (const std::optional<T> last = slot->getLastValue(); last && gate->enter()) {
            const SubscriptionGate::Inside inside(*gate);
            wrapper->handle(*last);
        }
    }
}

template <typename T>
void QuorraModule::registerPropertySubscriber(const std::shared_ptr<ModulePropertySubscriber<T>> &subscriber,
                                              Property<T> &key)
{
    if (!subscriber)
        throw InvalidArgumentError("registerPropertySubscriber: no subscriber");
    const auto slot = properties().slotFor<PropertySlot<T>>(&key);
    if (!slot)
        return; // shut down
    m_subscribers.rememberKey(key);
    startListeningTo(key);
    const auto gate = slot->addSubscriber(subscriber);
    if (gate && isAppConnected()) {
        if (const std::optional<T> last = slot->getLastValue(); last && gate->enter()) {
            const SubscriptionGate::Inside inside(*gate);
            subscriber->handle(*last);
        }
    }
}

template <typename T>
void QuorraModule::removePropertySubscriber(const ModulePropertySubscriber<T> *subscriber, Property<T> &key)
{
    if (dropSubscriber<PropertySlot<T>>(&key, subscriber))
        stopListeningTo(key);
}

template <typename T>
std::optional<T> QuorraModule::getLastValue(const Property<T> &key) const
{
    const auto slot = properties().find<PropertySlot<T>>(&key);
    return slot ? slot->getLastValue() : std::nullopt;
}

template <typename T>
void QuorraModule::dispatchProperty(Property<T> &key, const T &value)
{
    const auto slot = properties().find<PropertySlot<T>>(&key);
    if (!slot)
        return; // nobody ever subscribed here
    const auto subscribers = slot->snapshot();
    if (subscribers->empty())
        return;
    slot->setLastValue(value);
    deliverToAll(*subscribers, [&value](ModulePropertySubscriber<T> &subscriber) { subscriber.handle(value); });
}

} // namespace gantrel::quorra
