#pragma once
// Listener lists of one direction of a CANif, keyed by CAN identifier (CANif::ALL_IDS for the
// catch-all list). Copy-on-write: a change builds a new table; readers take the current table
// as an immutable snapshot (a shared_ptr copy, no allocation), so deliveries never see a list
// change under them and adding or removing listeners never waits for a delivery. The lists
// themselves are immutable and shared between tables: a change copies the table's sorted
// index of them and rebuilds only the lists it changes.
//
// Each registration is an Entry. A removal marks its entries retired at once, so a delivery
// still iterating an older snapshot skips them; whoever removed them can then wait until calls
// already under way have ended (CANif keeps, per dispatcher thread, the entry it is calling).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace gantrel::connectivity {

class CANMessageListener;

class CANListenerTable
{
public:
    // One listener under one identifier. A delivery checks retired() after it has marked the
    // entry as its current call (see CANif::deliver), so a removal that retires the entry and
    // then finds no delivery marked with it knows no call of it runs or will start.
    class Entry
    {
    public:
        explicit Entry(CANMessageListener* listener) noexcept : m_listener(listener) {}
        CANMessageListener* listener() const noexcept { return m_listener; }
        bool retired() const noexcept { return m_retired.load(std::memory_order_seq_cst); }
        void retire() noexcept { m_retired.store(true, std::memory_order_seq_cst); }

    private:
        CANMessageListener* const m_listener;
        std::atomic<bool> m_retired{false};
    };

    using EntryPtr = std::shared_ptr<Entry>;
    using List = std::vector<EntryPtr>;
    // The entries a change retired, for the caller to wait on.
    using Retired = std::vector<EntryPtr>;

    struct Slot
    {
        std::int32_t id;
        std::shared_ptr<const List> list; // never empty
    };
    struct Snapshot
    {
        std::vector<Slot> byId; // ascending
        // The first slot whose id is not below `id`.
        std::vector<Slot>::const_iterator lowerBound(std::int32_t id) const noexcept
        {
            return std::lower_bound(byId.begin(), byId.end(), id,
                                    [](const Slot& slot, std::int32_t key) { return slot.id < key; });
        }
        // The list under the id, or nullptr.
        const List* find(std::int32_t id) const noexcept
        {
            const auto it = lowerBound(id);
            return it != byId.end() && it->id == id ? it->list.get() : nullptr;
        }
    };

    CANListenerTable();

    // Appends the listener to the id's list unless it is in it already.
    void add(CANMessageListener* listener, std::int32_t id);
    // The same for every id, in one change of the table (none when the listener is in every
    // list already): registering n ids costs one copy of the index, not n.
    void add(CANMessageListener* listener, std::span<const std::int32_t> ids);
    // Removes the listener from the id's list, when that list exists.
    Retired remove(CANMessageListener* listener, std::int32_t id);
    // The same for every id, in one change of the table (none when nothing is removed).
    Retired remove(CANMessageListener* listener, std::span<const std::int32_t> ids);
    // Removes the listener from every list.
    Retired removeEverywhere(CANMessageListener* listener);
    Retired clear();

    std::shared_ptr<const Snapshot> snapshot() const;
    // The current table and its version (a number that changes with every published change).
    std::shared_ptr<const Snapshot> snapshot(std::uint64_t& version) const;
    // The version of the current table, without taking it: a reader whose copy has this version
    // may keep using that copy.
    std::uint64_t version() const noexcept { return m_version.load(std::memory_order_acquire); }
    // Whether the current table holds no listener at all.
    bool empty() const noexcept { return m_empty.load(std::memory_order_acquire); }

private:
    // Publishes `next` as the current table.
    void publish(std::shared_ptr<const Snapshot> next);

    mutable std::mutex m_mutex; // guards the pointer swap only
    std::mutex m_writeMutex;    // serialises changes
    std::shared_ptr<const Snapshot> m_current;
    std::atomic<std::uint64_t> m_version{0}; // written under m_mutex
    std::atomic<bool> m_empty{true};         // written under m_mutex
};

} // namespace gantrel::connectivity
