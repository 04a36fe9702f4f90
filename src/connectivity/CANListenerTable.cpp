#include "connectivity/CANListenerTable.h"

#include <algorithm>

namespace gantrel::connectivity {

namespace {

// Moves the entries of `listener` out of `list` into `retired`; true when any was there.
bool takeOut(CANListenerTable::List& list, CANMessageListener* listener, CANListenerTable::Retired& retired)
{
    const auto end = std::stable_partition(list.begin(), list.end(),
                                           [listener](const auto& entry) { return entry->listener() != listener; });
    if (end == list.end())
        return false;
    for (auto it = end; it != list.end(); ++it) {
        (*it)->retire();
        retired.push_back(std::move(*it));
    }
    list.erase(end, list.end());
    return true;
}

} // namespace

CANListenerTable::CANListenerTable()
    : m_current(std::make_shared<const Snapshot>())
{
}

template <typename Change>
void CANListenerTable::update(Change&& change)
{
    std::lock_guard writeLock(m_writeMutex);
    auto next = std::make_shared<Snapshot>(*snapshot());
    if (!change(*next))
        return;
    const bool none = std::all_of(next->lists.begin(), next->lists.end(),
                                  [](const auto& idAndList) { return idAndList.second.empty(); });
    std::shared_ptr<const Snapshot> published = std::move(next);
    std::lock_guard lock(m_mutex);
    m_empty.store(none, std::memory_order_release);
    m_current.swap(published);
    m_version.fetch_add(1, std::memory_order_release);
    // `published` now holds the old table; it is freed here or by the last reader still using it.
}

void CANListenerTable::add(CANMessageListener* listener, std::int32_t id)
{
    if (!listener)
        return;
    update([&](Snapshot& table) {
        List& list = table.lists[id];
        if (std::any_of(list.begin(), list.end(), [listener](const auto& e) { return e->listener() == listener; }))
            return false;
        list.push_back(std::make_shared<Entry>(listener));
        return true;
    });
}

CANListenerTable::Retired CANListenerTable::remove(CANMessageListener* listener, std::int32_t id)
{
    Retired retired;
    update([&](Snapshot& table) {
        const auto it = table.lists.find(id);
        return it != table.lists.end() && takeOut(it->second, listener, retired);
    });
    return retired;
}

CANListenerTable::Retired CANListenerTable::removeEverywhere(CANMessageListener* listener)
{
    Retired retired;
    update([&](Snapshot& table) {
        bool changed = false;
        for (auto& [id, list] : table.lists)
            changed = takeOut(list, listener, retired) || changed;
        return changed;
    });
    return retired;
}

CANListenerTable::Retired CANListenerTable::clear()
{
    Retired retired;
    update([&](Snapshot& table) {
        for (auto& [id, list] : table.lists)
            for (auto& entry : list) {
                entry->retire();
                retired.push_back(std::move(entry));
            }
        table.lists.clear();
        return true;
    });
    return retired;
}

std::shared_ptr<const CANListenerTable::Snapshot> CANListenerTable::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

std::shared_ptr<const CANListenerTable::Snapshot> CANListenerTable::snapshot(std::uint64_t& version) const
{
    std::lock_guard lock(m_mutex);
    version = m_version.load(std::memory_order_relaxed);
    return m_current;
}

} // namespace gantrel::connectivity
