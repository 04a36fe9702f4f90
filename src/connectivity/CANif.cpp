#include "connectivity/CANif.h"

#include "connectivity/Hex.h"

#include "connectivity/CANListenerTable.h"
#include "connectivity/CANMessageDispatcher.h"
#include "connectivity/CANMessageListener.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <typeinfo>

namespace gantrel::connectivity {

namespace {

std::string typeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

std::uint32_t nextObjectNumber()
{
    // Any number that stays with the object; spread a counter so that neighbours differ visibly.
    static std::atomic<std::uint32_t> counter{0};
    return (counter.fetch_add(1) + 1) * 0x9E3779B1u;
}

std::span<const std::int32_t> catchAllIfEmpty(std::span<const std::int32_t> ids)
{
    static constexpr std::int32_t catchAll[] = {CANif::ALL_IDS};
    return ids.empty() ? std::span<const std::int32_t>(catchAll) : ids;
}

} // namespace

struct alignas(64) CANif::WorkerTables
{
    std::shared_ptr<const CANListenerTable::Snapshot> received;
    std::shared_ptr<const CANListenerTable::Snapshot> sent;
    std::uint64_t receivedVersion = ~std::uint64_t{0};
    std::uint64_t sentVersion = ~std::uint64_t{0};
    // The entry whose listener this thread is calling (set before the entry's retired flag is
    // read), or nullptr; a removal waits while a thread is marked with an entry it retired.
    std::atomic<const CANListenerTable::Entry*> inCall{nullptr};
};

CANif::CANif() : CANif(defaultDispatcherThreads()) {}

CANif::CANif(int dispatcherThreads)
    : m_received(std::make_unique<CANListenerTable>())
    , m_sent(std::make_unique<CANListenerTable>())
    , m_workerTables(std::make_unique<WorkerTables[]>(static_cast<std::size_t>(std::max(dispatcherThreads, 1))))
    , m_workerCount(static_cast<std::size_t>(std::max(dispatcherThreads, 1)))
    , m_dispatcher(std::make_unique<CANMessageDispatcher>(
          dispatcherThreads, [this](const CANMessage& message, bool sent, int worker) { deliver(message, sent, worker); }))
    , m_objectNumber(nextObjectNumber())
{
}

CANif::~CANif()
{
    m_dispatcher.reset(); // joins the pool before the tables go
}

std::string CANif::toString() const
{
    char number[16];
    std::snprintf(number, sizeof number, "%x", m_objectNumber);
    return std::string(connectivity::toString(getCanType())) + "-" + number;
}

void CANif::addMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    m_received->add(listener, catchAllIfEmpty(ids));
}

void CANif::addMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids)
{
    addMessageListener(listener, std::span<const std::int32_t>(ids.begin(), ids.size()));
}

void CANif::addOutgoingMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    m_sent->add(listener, catchAllIfEmpty(ids));
}

void CANif::addOutgoingMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids)
{
    addOutgoingMessageListener(listener, std::span<const std::int32_t>(ids.begin(), ids.size()));
}

void CANif::removeMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    awaitRetired(ids.empty() ? m_received->removeEverywhere(listener) : m_received->remove(listener, ids));
}

void CANif::removeMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids)
{
    removeMessageListener(listener, std::span<const std::int32_t>(ids.begin(), ids.size()));
}

void CANif::removeOutgoingMessageListener(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    awaitRetired(ids.empty() ? m_sent->removeEverywhere(listener) : m_sent->remove(listener, ids));
}

void CANif::removeOutgoingMessageListener(CANMessageListener* listener, std::initializer_list<std::int32_t> ids)
{
    removeOutgoingMessageListener(listener, std::span<const std::int32_t>(ids.begin(), ids.size()));
}

void CANif::removeAllListeners()
{
    const auto received = m_received->clear();
    const auto sent = m_sent->clear();
    awaitRetired(received);
    awaitRetired(sent);
}

template <typename Retired>
void CANif::awaitRetired(const Retired& retired) const noexcept
{
    // A dispatcher thread never waits here: two deliveries (of one interface or of two) that
    // remove each other's listeners would otherwise wait for each other for ever.
    if (CANMessageDispatcher::onDispatcherThread() || retired.empty())
        return;
    // The entries are retired (seq_cst) before these loads: a thread not marked with one now
    // reads its flag as set on its next try and skips it. Removals are rare and a listener call
    // short, so the wait polls instead of making every delivery signal.
    for (std::size_t w = 0; w < m_workerCount; ++w) {
        const auto& inCall = m_workerTables[w].inCall;
        for (int spins = 0;; ++spins) {
            const CANListenerTable::Entry* current = inCall.load(std::memory_order_seq_cst);
            if (!current || std::none_of(retired.begin(), retired.end(), [current](const auto& entry) {
                    return entry.get() == current;
                }))
                break;
            if (spins < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}

void CANif::dispatch(const CANMessage& message)
{
    enqueue(message, Direction::Received);
}

void CANif::dispatchOutgoing(const CANMessage& message)
{
    enqueue(message, Direction::Sent);
}

void CANif::enqueue(const CANMessage& message, Direction direction)
{
    const bool sent = direction == Direction::Sent;
    // A sent frame nobody listens to is not queued: it would only wake a dispatcher thread on
    // the writer's time (a listener added later sees the frames written after it was added).
    if (sent && m_sent->empty())
        return;
    if (message.getId() == KOVANTA_SHORT_ID && message.getLength() < 7 && getCurrentCanConfig() == CanConfig::FD) {
        m_dispatcher->submit(message.withId(KOVANTA_RELABELLED_ID), sent);
        return;
    }
    m_dispatcher->submit(message, sent);
}

void CANif::deliver(const CANMessage& message, bool sent, int worker) noexcept
{
    const CANListenerTable& table = sent ? *m_sent : *m_received;
    WorkerTables& mine = m_workerTables[static_cast<std::size_t>(worker)];
    auto& copy = sent ? mine.sent : mine.received;
    auto& version = sent ? mine.sentVersion : mine.receivedVersion;
    // Each list is taken as it is when its iteration begins; the thread's copy is refreshed
    // only when the table has changed since it was taken.
    const auto current = [&]() -> const CANListenerTable::Snapshot& {
        if (table.version() != version)
            copy = table.snapshot(version);
        return *copy;
    };
    const auto callAll = [&](const CANListenerTable::List& list) {
        for (const auto& entry : list) {
            // Marked first, then checked: see awaitRetired. The next mark ends this call's.
            mine.inCall.store(entry.get(), std::memory_order_seq_cst);
            if (!entry->retired()) // else removed after this list was taken
                callListener(entry->listener(), message);
        }
        mine.inCall.store(nullptr, std::memory_order_release);
    };
    if (message.getId() != ALL_IDS)
        if (const auto* list = current().find(message.getId()))
            callAll(*list);
    if (const auto* list = current().find(ALL_IDS))
        callAll(*list);
}

void CANif::callListener(CANMessageListener* listener, const CANMessage& message) noexcept
{
    try {
        try {
            listener->receiveCANMessage(message);
        } catch (const std::exception& e) {
            debugError(QString::fromStdString("Error in listener: " + typeName(typeid(*listener)) + " :::: ")
                       + QString::fromUtf8(e.what()));
        } catch (...) {
            debugError(
                QString::fromStdString("Error in listener: " + typeName(typeid(*listener)) + " :::: unknown exception"));
        }
    } catch (...) {
        // Reporting itself failed (out of memory): nothing else can be done on this thread.
    }
}

bool CANif::waitUntilDelivered(std::chrono::milliseconds timeout)
{
    return m_dispatcher->waitUntilIdle(timeout);
}

bool CANif::waitForEarlierFrames(std::chrono::milliseconds timeout)
{
    return m_dispatcher->waitForEarlierFrames(timeout);
}

int CANif::defaultDispatcherThreads() noexcept
{
    return CANMessageDispatcher::defaultThreadCount();
}

int CANif::dispatcherThreads() const noexcept
{
    return m_dispatcher->threadCount();
}

std::string CANif::byteArray2Hex(std::span<const std::uint8_t> bytes)
{
    const char* const digits = Hex::kLowerDigits;
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0xF]);
        text.push_back(' ');
    }
    return text;
}

std::string CANif::byteArray2Hex(const QByteArray& bytes)
{
    if (bytes.isNull())
        return "null";
    return byteArray2Hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                       static_cast<std::size_t>(bytes.size())));
}

void CANif::debugError(const QString& text)
{
    if (!utility::OutputConsole::instance())
        utility::OutputConsole::init(std::make_shared<FallbackConsole>());
    if (const auto console = utility::OutputConsole::instance())
        console->debugError(text);
}

void CANif::FallbackConsole::printError(const QString& text)
{
    writeStandardError(text);
}

void CANif::FallbackConsole::printMessage(const QString& text)
{
    writeStandardOutput(text);
}

void CANif::FallbackConsole::printWarning(const QString& text)
{
    writeStandardOutput(QStringLiteral("Warning: ") + text);
}

} // namespace gantrel::connectivity
