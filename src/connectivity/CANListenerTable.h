#pragma once
// Listener lists of one direction of a CANif, keyed by CAN identifier (CANif::ALL_IDS for the
// catch-all list). Copy-on-write: a change builds a new table; readers take the current table
// as an immutable snapshot (a shared_ptr copy, no allocation), so deliveries never see a list
// change under them and adding or removing listeners never waits for a delivery.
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
    using List = std::vector<CANMessageListener*>;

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
    void remove(CANMessageListener* listener, std::int32_t id);
    // Removes the listener from every list.
    void removeEverywhere(CANMessageListener* listener);
    void clear();

    std::shared_ptr<const Snapshot> snapshot() const;

private:
    template <typename Change>
    void update(Change&& change);

    mutable std::mutex m_mutex; // guards the pointer swap only
    std::mutex m_writeMutex;    // serialises changes
    std::shared_ptr<const Snapshot> m_current;
};

} // namespace gantrel::connectivity
