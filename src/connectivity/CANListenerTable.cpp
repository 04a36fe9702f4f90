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

std::vector<std::int32_t> sortedUnique(std::span<const std::int32_t> ids)
{
    std::vector<std::int32_t> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

void dropEmpty(std::vector<CANListenerTable::Slot>& byId)
{
    std::erase_if(byId, [](const auto& slot) { return !slot.list; });
}

} // namespace

CANListenerTable::CANListenerTable() : m_current(std::make_shared<const Snapshot>()) {}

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
    add(listener, std::span<const std::int32_t>(&id, 1));
}

void CANListenerTable::add(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    if (!listener || ids.empty())
        return;
    const std::vector<std::int32_t> wanted = sortedUnique(ids);
    std::lock_guard writeLock(m_writeMutex);
    const auto current = snapshot();
    const auto& byId = current->byId;
    // One merge of the two ascending sequences; nothing is built until a list must change.
    std::shared_ptr<Snapshot> next;
    const auto begin = [&](std::vector<Slot>::const_iterator upTo) {
        next = std::make_shared<Snapshot>();
        next->byId.reserve(byId.size() + wanted.size());
        next->byId.assign(byId.begin(), upTo);
    };
    auto at = byId.begin();
    for (const std::int32_t id : wanted) {
        const auto slot = std::lower_bound(at, byId.end(), id,
                                           [](const Slot& s, std::int32_t key) { return s.id < key; });
        if (next)
            next->byId.insert(next->byId.end(), at, slot);
        at = slot;
        const bool present = at != byId.end() && at->id == id;
        if (present && holds(*at->list, listener)) {
            if (next)
                next->byId.push_back(*at);
            ++at;
            continue;
        }
        if (!next)
            begin(at);
        auto list = present ? std::make_shared<List>(*at->list) : std::make_shared<List>();
        list->push_back(std::make_shared<Entry>(listener));
        next->byId.push_back(Slot{id, std::move(list)});
        if (present)
            ++at;
    }
    if (!next)
        return;
    next->byId.insert(next->byId.end(), at, byId.end());
    publish(std::move(next));
}

CANListenerTable::Retired CANListenerTable::remove(CANMessageListener* listener, std::int32_t id)
{
    return remove(listener, std::span<const std::int32_t>(&id, 1));
}

CANListenerTable::Retired CANListenerTable::remove(CANMessageListener* listener, std::span<const std::int32_t> ids)
{
    Retired retired;
    if (ids.empty())
        return retired;
    const std::vector<std::int32_t> wanted = sortedUnique(ids);
    std::lock_guard writeLock(m_writeMutex);
    const auto current = snapshot();
    std::shared_ptr<Snapshot> next;
    for (const std::int32_t id : wanted) {
        const auto at = current->lowerBound(id);
        if (at == current->byId.end() || at->id != id || !holds(*at->list, listener))
            continue;
        if (!next)
            next = std::make_shared<Snapshot>(*current);
        takeOut(next->byId[static_cast<std::size_t>(at - current->byId.begin())], listener, retired);
    }
    if (!next)
        return retired;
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
