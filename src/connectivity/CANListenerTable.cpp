#include "connectivity/CANListenerTable.h"

#include <algorithm>

namespace gantrel::connectivity {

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
    std::shared_ptr<const Snapshot> published = std::move(next);
    std::lock_guard lock(m_mutex);
    m_current.swap(published);
    // `published` now holds the old table; it is freed here or by the last reader still using it.
}

void CANListenerTable::add(CANMessageListener* listener, std::int32_t id)
{
    if (!listener)
        return;
    update([&](Snapshot& table) {
        List& list = table.lists[id];
        if (std::find(list.begin(), list.end(), listener) != list.end())
            return false;
        list.push_back(listener);
        return true;
    });
}

void CANListenerTable::remove(CANMessageListener* listener, std::int32_t id)
{
    update([&](Snapshot& table) {
        const auto it = table.lists.find(id);
        if (it == table.lists.end())
            return false;
        List& list = it->second;
        const auto end = std::remove(list.begin(), list.end(), listener);
        if (end == list.end())
            return false;
        list.erase(end, list.end());
        return true;
    });
}

void CANListenerTable::removeEverywhere(CANMessageListener* listener)
{
    update([&](Snapshot& table) {
        bool changed = false;
        for (auto& [id, list] : table.lists) {
            const auto end = std::remove(list.begin(), list.end(), listener);
            changed = changed || end != list.end();
            list.erase(end, list.end());
        }
        return changed;
    });
}

void CANListenerTable::clear()
{
    update([](Snapshot& table) {
        table.lists.clear();
        return true;
    });
}

std::shared_ptr<const CANListenerTable::Snapshot> CANListenerTable::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

} // namespace gantrel::connectivity
