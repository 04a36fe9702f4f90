#pragma once
// Small insertion-ordered map (keys compared by ==): re-inserting a key keeps its place.
// The parameter containers hold a handful to a few dozen entries, so a linear scan is cheapest.
#include <algorithm>
#include <utility>
#include <vector>

namespace gantrel::utility {

template <typename K, typename V>
class OrderedMap
{
public:
    using Entry = std::pair<K, V>;

    // Puts value under key; an existing key keeps its position and gets the new value.
    V &put(const K &key, V value)
    {
        if (auto *e = findEntry(key)) {
            e->second = std::move(value);
            return e->second;
        }
        m_entries.emplace_back(key, std::move(value));
        return m_entries.back().second;
    }

    const V *find(const K &key) const
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }
    V *find(const K &key) { return const_cast<V *>(std::as_const(*this).find(key)); }
    bool contains(const K &key) const { return find(key) != nullptr; }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    void reserve(std::size_t n) { m_entries.reserve(n); }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    const Entry &at(std::size_t i) const { return m_entries.at(i); }

    friend bool operator==(const OrderedMap &a, const OrderedMap &b) { return a.m_entries == b.m_entries; }

private:
    Entry *findEntry(const K &key)
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &*it;
    }

    std::vector<Entry> m_entries;
};

} // namespace gantrel::utility
