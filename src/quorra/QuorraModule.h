#pragma once
// Base of every Quorra bus module (motor, torque sensor, battery, range extender, display, IoT
// module, gear sensor): its identity and CAN wiring, the connection state derived from what was
// heard of it in the last 1200 ms, the binding to one CAN interface, the last heart-beat's data,
// the live-value keys with their subscribers, and the parameter request protocol (batch and
// single reads, writes, executes, and the motor's factory-test requests).
//
// Threads: heart-beats, state changes and key frames arrive on the interface's dispatcher
// threads; the system timer calls updateConnected; any thread may read the accessors, register
// subscribers and run requests. Reads block their caller (never call them on the UI thread).
// Scalars are atomics, texts and optional data sit behind a small mutex that is never held
// while calling out; each state change is claimed by one caller with a compare-and-set and its
// actions run exactly once, outside every lock.
//
// Lifetime: keys handed to the module outlive it; the module removes itself from its interface
// in its destructor and waits for its own asynchronous tasks there.
#include "connectivity/CANMessageListener.h"
#include "quorra/DeviceRole.h"
#include "quorra/DeviceStatus.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/ModuleType.h"
#include "quorra/Property.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraError.h"
#include "quorra/parameters/FCTParam.h"
#include "quorra/parameters/FCTParamResponse.h"
#include "quorra/parameters/Param.h"
#include "quorra/parameters/ParamResponse.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/PieceValues.h"
#include "utility/OneTimeCountDownLatch.h"
#include "utility/WorkerThread.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::quorra {

class QuorraModule : public connectivity::CANMessageListener
{
public:
    using CANID = QorCANMessage::CANID;
    using Clock = std::function<std::int64_t()>; // wall-clock ms since the epoch

    // Timing constants of the connection window and the request protocol.
    struct Timings
    {
        std::int64_t connectionWindowMs = 1200;     // heard less than this ago: connected
        std::int64_t requestPauseMs = 3;            // before each request of a batch pass
        std::int64_t batchWaitPerRequestMs = 500;   // per request still unanswered after a pass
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
    ModuleState getState() const { return m_state.load(); }
    std::optional<ModuleType> getType() const;
    std::optional<DeviceStatus> getDeviceStatus() const;
    int getHWVersion() const { return m_hwVersion.load(); }
    std::uint64_t getRawFWVersion() const { return m_rawFWVersion.load(); }
    std::optional<QString> getFWVersion() const;
    std::optional<std::uint64_t> getRawBlFWVersion() const;
    // The bootloader's version as known from the heart-beats.
    virtual std::optional<std::uint64_t> getBootloaderFWVersion() const { return getRawBlFWVersion(); }
    std::optional<QString> getSerialNumber() const;
    std::int64_t getLastMessageTime() const { return m_lastMessageTime.load(); }
    std::shared_ptr<connectivity::CANif> getCaNif() const;
    const CanWiring &getWiring() const { return m_wiring; }
    // Whether the role has parameter ids at all; a module without them sends no request.
    bool hasParameterIds() const { return m_wiring.req != CANID::NOT_QUORRA; }

    bool isConnected() const;
    bool isAppConnected() const { return getState() == ModuleState::APP_CONNECTED; }
    bool inBootloaderMode() const { return getState() == ModuleState::BL_CONNECTED; }
    bool isTestConnected() const { return getState() == ModuleState::TEST_CONNECTED; }
    bool isBootloaderMode() const { return m_bootloaderMode.load(); }

    // --- heart-beat, state and interface binding --------------------------------------------
    // Takes over one decoded heart-beat, re-evaluates the state and publishes the heart-beat.
    virtual void handleHeartBeat(const HeartBeat &heartBeat);
    // Re-evaluates the connection state; runs the actions of a change once; returns whether the
    // module counts as connected.
    bool updateConnected();
    // Binds the module to an interface, or detaches it (nullptr).
    void setCANIf(std::shared_ptr<connectivity::CANif> canIf);
    void startListeningTo(const PropertyBase &key);
    void stopListeningTo(const PropertyBase &key);

    // --- keys and subscribers ---------------------------------------------------------------
    // Subscribes a consumer for the owner; a second consumer of the same owner and key replaces
    // (and unsubscribes) the first. An empty consumer raises InvalidArgumentError.
    template <typename T>
    void registerSubscriber(const void *owner, Property<T> &key, std::function<void(const T &)> consumer);
    template <typename T>
    void registerPropertySubscriber(const std::shared_ptr<ModulePropertySubscriber<T>> &subscriber, Property<T> &key);
    template <typename T>
    void removePropertySubscriber(const ModulePropertySubscriber<T> *subscriber, Property<T> &key);
    void removeSubscribers(const void *owner, std::initializer_list<const PropertyBase *> keys);
    void removeAllSubscribers(const void *owner);
    // Re-decides listening for every key the module has seen.
    void refreshSubscribers();
    // Publishes a value; subscribers are called on this thread, a failing one is logged.
    template <typename T>
    void dispatchProperty(Property<T> &key, const T &value);

    Property<ModuleState> &getConnectivityProperty() const { return m_connectivityProperty; }
    Property<HeartBeat> &getHeartBeatProperty() const { return m_heartBeatProperty; }

    // --- parameter requests -----------------------------------------------------------------
    // Batch read into the set's Reader; true when every requested piece was answered.
    bool readParameters(parameters::Parameters &parameters);
    bool readParametersIgnoreFailed(parameters::Parameters &parameters);
    // Runs readParameters on a background thread; the set is kept alive by the task.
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

    // --- console lines ----------------------------------------------------------------------
    static void debugError(const QString &text);
    static void debugInfo(const QString &text);
    static void debugWarning(const QString &text);
    static void logError(const QString &text);
    static void logInfo(const QString &text);

    // Detaches the module from its interface, interrupts its background tasks and joins them. The owner
    // calls it before destroying the module (subclass destructors call it too), so that no
    // frame or task reaches a half-destroyed module.
    void shutDown();

    // Tests: shorter timings and an injected clock (set before the module is used).
    void setTimings(const Timings &timings) { m_timings = timings; }
    const Timings &timings() const { return m_timings; }
    void setClock(Clock clock);

protected:
    QuorraModule(DeviceRole role, Property<ModuleState> &stateKey, Property<HeartBeat> &heartBeatKey);
    // With a standing subscription that keeps the key's frame listened to for the module's life.
    template <typename S>
    QuorraModule(DeviceRole role, Property<ModuleState> &stateKey, Property<HeartBeat> &heartBeatKey,
                 Property<S> &standingKey)
        : QuorraModule(role, stateKey, heartBeatKey)
    {
        registerSubscriber<S>(this, standingKey, [](const S &) {});
    }

    // Hooks of the subclasses.
    virtual void handleParameters(parameters::Parameters &parameters) = 0;
    virtual void handleQorCANMessage(const QorCANMessage &message) = 0;
    virtual void handleStateChange(ModuleState oldState, ModuleState newState) = 0;
    virtual void readEssentialParameters() = 0;
    // Pieces whose single read gives up after the first unanswered try (the IoT module's).
    virtual bool readOnceOnly(const parameters::Param &) const { return false; }

    void setSerialNumber(std::optional<QString> serialNumber);
    std::int64_t now() const;

private:
    class HeartBeatListener : public connectivity::CANMessageListener
    {
    public:
        explicit HeartBeatListener(QuorraModule &module) : m_module(module) {}
        void receiveCANMessage(const connectivity::CANMessage &message) override;

    private:
        QuorraModule &m_module;
    };
    class BatchListener;
    struct OwnerEntry
    {
        const PropertyBase *key = nullptr;
        std::shared_ptr<void> subscriber;
        std::function<void()> unsubscribe;
    };
    template <typename Response>
    using Waiter = utility::OneTimeCountDownLatch<Response>;

    void handleHeartBeatFrame(const connectivity::CANMessage &message);
    void runTransition(ModuleState oldState, ModuleState newState);
    void moveAnswerListeners(const std::shared_ptr<connectivity::CANif> &canIf);
    void rememberKey(const PropertyBase &key);
    void takeOwnerEntry(const void *owner, const PropertyBase &key, std::optional<OwnerEntry> replacement);
    void logDispatchError(const char *what);

    // Request building and answers.
    bool sendRequest(const parameters::Param &piece, CANID entry, bool write, const parameters::PieceValues &values);
    CANID requestEntry(const parameters::Param &piece, bool write, bool execute) const;
    bool isErrorAnswer(std::uint32_t id, bool flag) const;
    void parseParamResponse(std::span<const std::uint8_t> answer);
    void fctParseParamResponse(std::span<const std::uint8_t> answer);
    QString roleText() const;
    // False when the module is shut down and the task was not started.
    bool runAsync(std::function<void()> task);

    const DeviceRole m_role;
    const CanWiring m_wiring;
    Property<ModuleState> &m_connectivityProperty;
    Property<HeartBeat> &m_heartBeatProperty;
    const CANID m_heartBeatCanID;
    HeartBeatListener m_heartBeatListener{*this};
    Timings m_timings;
    Clock m_clock;

    std::atomic<ModuleState> m_state{ModuleState::DISCONNECTED};
    std::atomic<std::int64_t> m_lastMessageTime{0};
    std::atomic<int> m_hwVersion{0};
    std::atomic<std::uint64_t> m_rawFWVersion{0};
    std::atomic<bool> m_bootloaderMode{false};
    std::atomic<bool> m_fctTestMode{false};

    mutable std::mutex m_dataMutex; // the optional heart-beat data and texts below
    std::optional<ModuleType> m_moduleType;
    std::optional<DeviceStatus> m_deviceStatus;
    std::optional<QString> m_fwVersion;
    std::optional<std::uint64_t> m_rawBlFWVersion;
    std::optional<QString> m_serialNumber;

    mutable std::mutex m_ifMutex; // the bound interface pointer
    std::shared_ptr<connectivity::CANif> m_canIf;
    std::mutex m_bindMutex; // serialises setCANIf

    std::mutex m_subscriberMutex; // owners' entries and the registered keys
    std::map<const void *, std::vector<OwnerEntry>> m_collectiveSubscribers;
    std::vector<const PropertyBase *> m_registeredProperties;

    std::mutex m_waitMutex; // the waiter lists of the single reads
    std::vector<std::pair<const parameters::Param *, std::vector<std::shared_ptr<Waiter<parameters::ParamResponse>>>>>
        m_paramLocks;
    std::map<std::uint32_t, std::vector<std::shared_ptr<Waiter<parameters::FCTParamResponse>>>> m_testParamLocks;

    // Background tasks (essential reads, asynchronous reads and writes), one named worker
    // thread each; finished ones are joined when the next starts, the rest by shutDown.
    struct AsyncTask
    {
        utility::WorkerThread thread;
        std::atomic<bool> done{false};
    };
    std::mutex m_asyncMutex;
    std::list<std::unique_ptr<AsyncTask>> m_asyncTasks;
    bool m_shutDown = false;
};

// --- templates --------------------------------------------------------------------------------

template <typename T>
void QuorraModule::registerSubscriber(const void *owner, Property<T> &key, std::function<void(const T &)> consumer)
{
    class Wrapper : public ModulePropertySubscriber<T>
    {
    public:
        explicit Wrapper(std::function<void(const T &)> c) : m_consumer(std::move(c)) {}
        void handle(const T &value) override { m_consumer(value); }

    private:
        std::function<void(const T &)> m_consumer;
    };
    if (!consumer) {
        takeOwnerEntry(owner, key, std::nullopt); // the owner is known from now on
        throw InvalidArgumentError("registerSubscriber: no consumer");
    }
    auto wrapper = std::make_shared<Wrapper>(std::move(consumer));
    OwnerEntry entry;
    entry.key = &key;
    entry.subscriber = wrapper;
    entry.unsubscribe = [this, &key, raw = wrapper.get()] { removePropertySubscriber<T>(raw, key); };
    // Replaces (and unsubscribes) the owner's earlier consumer of this key.
    takeOwnerEntry(owner, key, std::move(entry));
    registerPropertySubscriber<T>(wrapper, key);
}

template <typename T>
void QuorraModule::registerPropertySubscriber(const std::shared_ptr<ModulePropertySubscriber<T>> &subscriber,
                                              Property<T> &key)
{
    if (!subscriber)
        throw InvalidArgumentError("registerPropertySubscriber: no subscriber");
    rememberKey(key);
    startListeningTo(key);
    if (key.addSubscriber(subscriber) && isAppConnected()) {
        if (const std::optional<T> last = key.getLastValue())
            subscriber->handle(*last);
    }
}

template <typename T>
void QuorraModule::removePropertySubscriber(const ModulePropertySubscriber<T> *subscriber, Property<T> &key)
{
    key.removeSubscriber(subscriber);
    if (!key.hasSubscribers())
        stopListeningTo(key);
}

template <typename T>
void QuorraModule::dispatchProperty(Property<T> &key, const T &value)
{
    const auto subscribers = key.snapshot();
    if (subscribers->empty())
        return;
    key.setLastValue(value);
    for (const auto &subscriber : *subscribers) {
        try {
            subscriber->handle(value);
        } catch (const std::exception &e) {
            logDispatchError(e.what());
        } catch (...) {
            logDispatchError(nullptr);
        }
    }
}

} // namespace gantrel::quorra
