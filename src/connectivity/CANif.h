#pragma once
// Base of every CAN interface: listener tables per CAN identifier (with a catch-all list) for
// received and for sent frames, and a dispatcher pool of its own that delivers each frame to
// them, so that no adapter thread ever runs listener code.
//
// Listeners are registered by raw pointer; their owner keeps them alive while registered and
// removes them before destroying them (normally in the most-derived destructor). Once a remove
// call returns, no new call of the removed listener begins, also not from a delivery that had
// already taken the old list. Called from outside the dispatcher threads, remove also waits
// for calls of the listener still running, so the listener may be destroyed right after it; do
// not call it then while holding a lock that the listener's receiveCANMessage takes. Called on
// a dispatcher thread (of this interface or any other: a listener removing itself or another),
// remove does not wait, so that two deliveries never wait for each other; a call of the
// listener on another dispatcher thread may still be finishing, so it must not be destroyed
// there and then.
//
// Adapters: call the base constructor, dispatch() every frame read from the bus (on the thread
// that read it), dispatchOutgoing() every frame put on the bus, answer the state queries from
// any thread, and keep any spacing between sends inside writeImpl. A derived destructor stops
// the adapter's own threads before the base is destroyed; the base destructor then stops and
// joins the dispatcher threads: a delivery under way finishes, frames still queued are dropped
// undelivered.
#include "connectivity/CANInterfaceType.h"
#include "connectivity/CANMessage.h"
#include "connectivity/CanConfig.h"
#include "utility/OutputConsole.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

namespace gantrel::connectivity {

class CANListenerTable;
class CANMessageDispatcher;
class CANMessageListener;

class CANif
{
public:
    // The identifier that addresses the catch-all list (as does an empty identifier list).
    static constexpr std::int32_t ALL_IDS = -1;
    // The re-labelling of the Kovanta bus: a frame 0x712 of fewer than 7 bytes is delivered as 0x232.
    static constexpr std::int32_t KOVANTA_SHORT_ID = 0x712;
    static constexpr std::int32_t KOVANTA_RELABELLED_ID = 0x232;

    virtual ~CANif();
    CANif(const CANif&) = delete;
    CANif& operator=(const CANif&) = delete;

    // The type name, "-", and a number fixed for the object's life in lower-case hex.
    virtual std::string toString() const;

    // Adds the listener under each identifier unless already there; no identifiers (or -1)
    // means the catch-all list. A listener in both an id's list and the catch-all list gets the
    // frame twice, first through the id's list. All the ids go in with one change of the table.
    virtual void addMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids);
    void addMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids = {});
    virtual void addOutgoingMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids);
    void addOutgoingMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids = {});
    // Removes the listener from each given identifier's received-frame list; with no
    // identifiers from every received-frame list (catch-all included). Sent-frame lists stay.
    virtual void removeMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids);
    void removeMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids = {});
    // The same on the sent-frame table, so that a listener can leave it before it is destroyed.
    virtual void removeOutgoingMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids);
    void removeOutgoingMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids = {});
    // Empties both tables (the registry calls it when it drops a lost interface).
    void removeAllListeners();

    // Hand a received (dispatch) or sent (dispatchOutgoing) frame to the listeners; both return
    // at once and never wait for a listener. Neither allocates per frame.
    virtual void dispatch(const CANMessage& message);
    virtual void dispatchOutgoing(const CANMessage& message);

    // The adapter's send operation: true when the frame was sent or queued, false when nothing
    // is sent. May be called from several threads at once.
    virtual bool writeImpl(const CANMessage& message) = 0;
    // Closes the adapter; true on success.
    virtual bool disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual CANInterfaceType getCanType() const = 0;
    virtual CanConfig getCurrentCanConfig() const = 0;
    virtual bool supportsConfig(CanConfig config) const = 0;

    // Each byte as two lower-case hex digits and a blank ("01 ab "); "" for no bytes, "null"
    // for a null QByteArray.
    static std::string byteArray2Hex(std::span<const std::uint8_t> bytes);
    static std::string byteArray2Hex(const QByteArray& bytes);
    // Reports an error through the debug console facade, installing the fallback console first
    // when none is installed.
    static void debugError(const QString& text);

    // The number of dispatcher threads an interface gets: min(available processors, 2).
    static int defaultDispatcherThreads() noexcept;
    int dispatcherThreads() const noexcept;
    // Waits until every frame received or sent before the call has reached the listeners
    // (with several dispatcher threads a frame can still be on its way after later ones have
    // arrived); later frames are not waited for. False on time-out, and at once when called
    // on a dispatcher thread.
    bool waitForEarlierFrames(std::chrono::milliseconds timeout);

    // The console installed when none is: always in debug mode; its lines go to the standard
    // streams (errors to standard error, the others to standard output).
    class FallbackConsole : public utility::OutputConsole
    {
    public:
        bool isDebug() const override { return true; }
        void printError(const QString& text) override;
        void printMessage(const QString& text) override;
        void printWarning(const QString& text) override;
    };

protected:
    CANif();
    // With a pool of the given number of threads (at least 1), e.g. 1 for strict ordering.
    explicit CANif(int dispatcherThreads);

    // Waits until every frame dispatched so far has been delivered; false on time-out. For test
    // doubles and orderly shut-down.
    bool waitUntilDelivered(std::chrono::milliseconds timeout);

private:
    enum class Direction { Received, Sent };
    struct WorkerTables;
    void enqueue(const CANMessage& message, Direction direction);
    void deliver(const CANMessage& message, bool sent, int worker) noexcept;
    void callListener(CANMessageListener* listener, const CANMessage& message) noexcept;
    // Waits for calls of retired entries still running, unless called on a dispatcher thread.
    template <typename Retired>
    void awaitRetired(const Retired& retired) const noexcept;

    std::unique_ptr<CANListenerTable> m_received;
    std::unique_ptr<CANListenerTable> m_sent;
    // Each dispatcher thread's copy of both tables, refreshed when a table changes.
    std::unique_ptr<WorkerTables[]> m_workerTables;
    std::size_t m_workerCount;
    std::unique_ptr<CANMessageDispatcher> m_dispatcher;
    std::uint32_t m_objectNumber;
};

} // namespace gantrel::connectivity
