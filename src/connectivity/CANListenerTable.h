#pragma once
// Listener lists of one direction of a CANif, keyed by CAN identifier (CANif::ALL_IDS for the
// catch-all list). Copy-on-write: a change builds a new table; readers take the current table
// as an immutable snapshot (a shared_ptr copy, no allocation), so deliveries never see a list
// change under them and adding or removing listeners never waits for a delivery.
//
// Each registration is an Entry that deliveries enter and leave around the listener call. A
// removal marks its entries retired at once, so a delivery still iterating an older snapshot
// skips them; whoever removed them can then wait until calls already under way have left.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gantrel::connectivity {

class CANMessageListener;

class CANListenerTable
{
public:
    // One listener under one identifier.
    class Entry
    {
    public:
        explicit Entry(CANMessageListener* listener) noexcept
            : m_listener(listener)
        {
        }
        CANMessageListener* listener() const noexcept { return m_listener; }

        // Enters a call; false (and nothing entered) once the entry is retired.
        bool enter() noexcept
        {
            m_active.fetch_add(1, std::memory_order_seq_cst);
            if (!m_retired.load(std::memory_order_seq_cst)) {
                return true;
            }
            leave();
            return false;
        }
        void leave() noexcept
        {
            if (m_active.fetch_sub(1, std::memory_order_seq_cst) == 1 && m_retired.load(std::memory_order_seq_cst))
                m_active.notify_all();
        }
        void retire() noexcept { m_retired.store(true, std::memory_order_seq_cst); }
        // Returns once no call entered before retire() is still running.
        void waitUntilLeft() const noexcept
        {
            for (int n = m_active.load(std::memory_order_seq_cst); n != 0; n = m_active.load(std::memory_order_seq_cst))
                m_active.wait(n, std::memory_order_seq_cst);
        }

    private:
        CANMessageListener* const m_listener;
        std::atomic<int> m_active{0};
        std::atomic<bool> m_retired{false};
    };

    using EntryPtr = std::shared_ptr<Entry>;
    using List = std::vector<EntryPtr>;
    // The entries a change retired, for the caller to wait on.
    using Retired = std::vector<EntryPtr>;

    struct Snapshot
    {
        std::unordered_map<std::int32_t, List> lists;
        // The list under the id, or nullptr.
        const List* find(std::int32_t id) const noexcept
        {
            const auto it = lists.find(id);
            return it == lists.end() ? nullptr : &it->second;
        }
    };

    CANListenerTable();

    // Appends the listener to the id's list unless it is in it already.
    void add(CANMessageListener* listener, std::int32_t id);
    // Removes the listener from the id's list, when that list exists.
    Retired remove(CANMessageListener* listener, std::int32_t id);
    // Removes the listener from every list.
    Retired removeEverywhere(CANMessageListener* listener);
    Retired clear();

    std::shared_ptr<const Snapshot> snapshot() const;
    // The current table and its version (a number that changes with every published change).
    std::shared_ptr<const Snapshot> snapshot(std::uint64_t& version) const;
    // The version of the current table, without taking it: a reader whose copy has this version
    // may keep using that copy.
    std::uint64_t version() const noexcept { return m_version.load(std::memory_order_acquire); }

private:
    template <typename Change>
    void update(Change&& change);

    mutable std::mutex m_mutex; // guards the pointer swap only
    std::mutex m_writeMutex;    // serialises changes
    std::shared_ptr<const Snapshot> m_current;
    std::atomic<std::uint64_t> m_version{0}; // written under m_mutex
};

} // namespace gantrel::connectivity
