#include "connectivity/CANListenerTable.h"

namespace gantrel::connectivity {

namespace {

bool holds(const CANListenerTable::List& list, CANMessageListener* listener)
{
    return std::any_of(list.begin(), list.end(), [listener](const auto& entry) { return entry->listener() == listener; });
}

// The slot's list without the listener's entries, which are retired into `retired`; the slot is
// emptied (list null) when nothing else is left.
void takeOut(CANListenerTable::Slot& slot, CANMessageListener* listener, CANListenerTable::Retired& retired)
{
    auto rest = std::make_shared<CANListenerTable::List>();
    rest->reserve(slot.list->size());
    for (const auto& entry : *slot.list) {
        if (entry->listener() == listener) {
            entry->retire();
            retired.push_back(entry);
        } else {
            rest->push_back(entry);
        }
    }
    slot.list = rest->empty() ? nullptr : std::shared_ptr<const CANListenerTable::List>(std::move(rest));
}

void dropEmpty(std::vector<CANListenerTable::Slot>& byId)
{
    std::erase_if(byId, [](const auto& slot) { return !slot.list; });
}

} // namespace

CANListenerTable::CANListenerTable()
    : m_current(std::make_shared<const Snapshot>())
{
}

void CANListenerTable::publish(std::shared_ptr<const Snapshot> next)
{
    const bool none = next->byId.empty();
    std::lock_guard lock(m_mutex);
    m_empty.store(none, std::memory_order_release);
    m_current.swap(next);
    m_version.fetch_add(1, std::memory_order_release);
    // `next` now holds the old table; it is freed here or by the last reader still using it.
}

void CANListenerTable::add(CANMessageListener* listener, std::int32_t id)
{
    if (!listener)
        return;
    std::lock_guard writeLock(m_writeMutex);
    const auto current = snapshot();
    const auto& byId = current->byId;
    const auto at = current->lowerBound(id);
    const bool present = at != byId.end() && at->id == id;
    if (present && holds(*at->list, listener))
        return;
    auto list = present ? std::make_shared<List>(*at->list) : std::make_shared<List>();
    list->push_back(std::make_shared<Entry>(listener));
    auto next = std::make_shared<Snapshot>();
    next->byId.reserve(byId.size() + (present ? 0 : 1));
    next->byId.assign(byId.begin(), at);
    next->byId.push_back(Slot{id, std::move(list)});
    next->byId.insert(next->byId.end(), present ? at + 1 : at, byId.end());
    publish(std::move(next));
}

CANListenerTable::Retired CANListenerTable::remove(CANMessageListener* listener, std::int32_t id)
{
    Retired retired;
    std::lock_guard writeLock(m_writeMutex);
    const auto current = snapshot();
    const auto& byId = current->byId;
    const auto at = current->lowerBound(id);
    if (at == byId.end() || at->id != id || !holds(*at->list, listener))
        return retired;
    auto next = std::make_shared<Snapshot>(*current);
    takeOut(next->byId[static_cast<std::size_t>(at - byId.begin())], listener, retired);
    dropEmpty(next->byId);
    publish(std::move(next));
    return retired;
}

CANListenerTable::Retired CANListenerTable::removeEverywhere(CANMessageListener* listener)
{
    Retired retired;
    std::lock_guard writeLock(m_writeMutex);
    const auto current = snapshot();
    // A listener registered nowhere changes nothing: no table is built.
    if (std::none_of(current->byId.begin(), current->byId.end(),
                     [listener](const Slot& slot) { return holds(*slot.list, listener); }))
        return retired;
    auto next = std::make_shared<Snapshot>(*current);
    for (auto& slot : next->byId)
        if (holds(*slot.list, listener))
            takeOut(slot, listener, retired);
    dropEmpty(next->byId);
    publish(std::move(next));
    return retired;
}

CANListenerTable::Retired CANListenerTable::clear()
{
    Retired retired;
    std::lock_guard writeLock(m_writeMutex);
    const auto current = snapshot();
    for (const auto& slot : current->byId)
        for (const auto& entry : *slot.list) {
            entry->retire();
            retired.push_back(entry);
        }
    publish(std::make_shared<const Snapshot>());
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
