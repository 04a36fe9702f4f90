#pragma once
// The life cycle the device modules of every family share: the binding to one CAN interface,
// the shut-down with its guard against a second call, the connection state with the skeleton of
// a state change (log line, hook, who is told), the module's threads and property slots, the
// delivery to subscribers, hook-failure reports and the console lines. A family's module base
// derives from it and fills in the hooks: which listeners follow the binding, what its
// bootloader client is told, and what a state change does before its log line and after its
// hook.
//
// Threads: setCANIf, shutDown and the accessors from any thread; a state change claimed by
// evaluateState() runs on the module's serial executor, one at a time and in the order claimed.
// Locks: the binding lock is taken before the interface-pointer lock, never the other way.
#include "connectivity/CANMessageListener.h"
#include "connectivity/ConnectionTracker.h"
#include "connectivity/ModuleState.h"
#include "utility/GatedDelivery.h"
#include "utility/ModuleProperties.h"
#include "utility/ModuleTaskRunner.h"
#include "utility/SubscriptionGate.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace gantrel::connectivity {

class CANif;

class ModuleCore : public CANMessageListener
{
public:
    using Clock = std::function<std::int64_t()>; // wall-clock ms since the epoch

    ~ModuleCore() override;
    ModuleCore(const ModuleCore &) = delete;
    ModuleCore &operator=(const ModuleCore &) = delete;

    ModuleState getState() const { return m_tracker.state(); }
    bool isAppConnected() const { return getState() == ModuleState::APP_CONNECTED; }
    bool isBootloaderMode() const { return m_tracker.bootloaderMode(); }
    std::shared_ptr<CANif> getCANIf() const;

    // Binds the module (nullptr: unbinds); the interface already bound changes nothing. The old
    // interface's pointer goes first, then its listeners; the state is evaluated once without
    // any interface and once with the new one.
    void setCANIf(std::shared_ptr<CANif> canIf);
    // Re-evaluates the connection state; returns whether the module counts as connected.
    virtual bool updateConnected() = 0;
    // Waits until every state change claimed so far has run its actions; false on time-out
    // (and at once on the serial executor itself).
    bool waitUntilQuiet(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Runs a task on a background thread of the module; false once the module is shut down.
    // shutDown() interrupts and joins it.
    bool runTask(std::function<void()> task);
    // Background tasks started by runTask() and not yet ended.
    std::size_t backgroundTasksRunning() const { return m_tasks.tasksRunning(); }

    // Detaches the module from its interface, drops queued state changes, interrupts its
    // background tasks and joins its threads, then drops every subscription and value (waiting
    // for deliveries still running). One call at a time does the work: another call waits for
    // it and then finds nothing left to do; one from the module's own thread returns at once.
    void shutDown();

    // Tests: an injected clock (set before the module is used).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    std::int64_t now() const;

    // debug*: only while the console is in debug mode; log*: always.
    static void debugError(const QString &text);
    static void debugInfo(const QString &text);
    static void debugWarning(const QString &text);
    static void logError(const QString &text);
    static void logInfo(const QString &text);

protected:
    // threadName names the module's threads; roleText starts its log lines.
    ModuleCore(std::string threadName, QString roleText);

    // --- hooks of the family ------------------------------------------------------------------
    // The listeners that follow the binding: added once the new pointer is set, removed once the
    // pointer is gone (unbinding, and shutDown).
    virtual void bindListeners(const std::shared_ptr<CANif> &canIf) = 0;
    virtual void unbindListeners(const std::shared_ptr<CANif> &canIf) = 0;
    // Hands the interface (nullptr at shut-down) to the module's bootloader client.
    virtual void bindBootloader(const std::shared_ptr<CANif> &canIf) = 0;
    // Forgets what the module listens on beyond its own listeners (after an unbinding, and
    // once the module's threads are joined at shut-down).
    virtual void forgetListening() {}
    // At shut-down, before the module's threads are joined: ends threads of parts that call
    // into the module.
    virtual void stopParts() {}
    // A state change on the serial executor: enterState before the log line, then the hook
    // handleStateChange (a failure is reported, the rest still runs), then announceState.
    virtual void enterState(ModuleState oldState, ModuleState newState) {}
    virtual void handleStateChange(ModuleState oldState, ModuleState newState) = 0;
    virtual void announceState(ModuleState oldState, ModuleState newState) = 0;

    // Claims a change of the state (connected when the link is up and the module was heard less
    // than windowMs ago) and queues its actions on the serial executor.
    bool evaluateState(bool linkUp, std::int64_t windowMs);

    // The link that makes the context's destruction end a subscription (none without context).
    static QMetaObject::Connection closingLink(const QObject *context,
                                               const std::shared_ptr<utility::SubscriptionGate> &gate)
    {
        return context != nullptr ? utility::GatedDelivery::closeWith(context, gate) : QMetaObject::Connection();
    }
    // Stores the owner's one subscription under key, made by attach (true when the slot took
    // the subscriber) under the registry's lock, so that a concurrent removal for the owner takes
    // the entry and the subscription together; remove undoes it (and drops the closing link).
    // The owner's earlier subscription under key is undone. Returns what attach returned.
    template <typename Registry, typename Key, typename Remove, typename Attach>
    static bool replaceSubscription(Registry &registry, const void *owner, const Key &key,
                                    const QMetaObject::Connection &closing, Remove remove, Attach attach)
    {
        bool added = false;
        auto previous = registry.replace(
            owner, key,
            [remove = std::move(remove), closing] {
                QObject::disconnect(closing);
                remove();
            },
            [&] { added = attach(); });
        if (previous)
            previous();
        return added;
    }
    // Undoes every subscription the owner made.
    template <typename Registry>
    static void removeAllOf(Registry &registry, const void *owner)
    {
        for (auto &unsubscribe : registry.takeAll(owner))
            unsubscribe();
    }
    // Takes the subscriber out of the key's slot; true when the slot is left without any.
    template <typename Slot, typename Subscriber>
    bool dropSubscriber(const void *key, const Subscriber *subscriber)
    {
        const auto slot = m_properties.find<Slot>(key);
        if (!slot)
            return false;
        slot->removeSubscriber(subscriber);
        return slot->subscriberCount() == 0;
    }
    // Calls deliver(subscriber) for each entry of a slot's snapshot whose gate is still open,
    // holding the gate for the call; a failing subscriber is logged and the rest are called.
    template <typename Entries, typename Deliver>
    void deliverToAll(const Entries &entries, Deliver deliver)
    {
        for (const auto &entry : entries) {
            if (!entry.gate->enter())
                continue; // removed since the snapshot was taken
            const utility::SubscriptionGate::Inside inside(*entry.gate);
            try {
                deliver(*entry.subscriber);
            } catch (const std::exception &e) {
                logDispatchError(e.what());
            } catch (...) {
                logDispatchError(nullptr);
            }
        }
    }

    void reportHookFailure(const char *hook, const char *what);
    const QString &roleText() const { return m_roleText; }

    ConnectionTracker &tracker() { return m_tracker; }
    const ConnectionTracker &tracker() const { return m_tracker; }
    utility::ModuleTaskRunner &tasks() { return m_tasks; }
    utility::ModuleProperties &properties() { return m_properties; }
    const utility::ModuleProperties &properties() const { return m_properties; }

private:
    void runTransition(ModuleState oldState, ModuleState newState);
    void logDispatchError(const char *what);

    const QString m_roleText;
    Clock m_clock;
    ConnectionTracker m_tracker;

    mutable std::mutex m_ifMutex; // the bound interface pointer
    std::shared_ptr<CANif> m_canIf;
    std::recursive_mutex m_shutDownMutex; // one shutDown at a time (see shutDown)
    std::mutex m_bindMutex;               // serialises setCANIf and shutDown
    bool m_shutDown = false;              // under m_bindMutex

    utility::ModuleProperties m_properties;
    utility::ModuleTaskRunner m_tasks;
};

} // namespace gantrel::connectivity
