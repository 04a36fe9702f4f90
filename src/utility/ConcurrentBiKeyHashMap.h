#pragma once
// A thread-safe table addressed by a row key and a column key at once (the registries of the
// CAN and device managers, pages, stored profiles and processes).
//
// Single-pair operations (put, get, remove, containsKeyPair) are atomic. The views (row,
// column, rowKeySet, columnKeySet, entrySet, values) are snapshots: fresh containers that
// never change afterwards and never write back. Any thread may call anything; no outside lock
// is needed. Values that can be null (pointers, smart pointers, std::optional) must not be:
// put refuses a null value with std::invalid_argument and stores nothing.
#include "utility/Pair.h"

#include <mutex>
#include <optional>
#include <ostream>
#include <shared_mutex>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gantrel::utility {

template <typename R, typename C, typename V>
class ConcurrentBiKeyHashMap
{
public:
    // One stored pair as the entry set shows it: the key holds the row key (as its key) and
    // the column key (as its value). Replacing an entry's value changes only the entry.
    class Entry
    {
    public:
        class Key
        {
        public:
            Key(R row, C column) : m_row(std::move(row)), m_column(std::move(column)) {}
            const R& getKey() const noexcept { return m_row; }
            const C& getValue() const noexcept { return m_column; }
            bool operator==(const Key&) const = default;
            std::int32_t hashCode() const { return hashCodeOf(m_row) ^ hashCodeOf(m_column); }
            friend std::ostream& operator<<(std::ostream& os, const Key& k)
            {
                return os << k.m_row << '=' << k.m_column;
            }

        private:
            R m_row;
            C m_column;
        };

        Entry(R row, C column, V value) : m_key(std::move(row), std::move(column)), m_value(std::move(value)) {}
        const Key& getKey() const noexcept { return m_key; }
        const V& getValue() const noexcept { return m_value; }
        // Returns the previous value.
        V setValue(V value) { return std::exchange(m_value, std::move(value)); }
        bool operator==(const Entry&) const = default;
        std::int32_t hashCode() const { return m_key.hashCode() ^ hashCodeOf(m_value); }
        // "row=column=value"
        friend std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.m_key << '=' << e.m_value; }

    private:
        Key m_key;
        V m_value;
    };

    ConcurrentBiKeyHashMap() = default;
    ConcurrentBiKeyHashMap(const ConcurrentBiKeyHashMap&) = delete;
    ConcurrentBiKeyHashMap& operator=(const ConcurrentBiKeyHashMap&) = delete;

    // Inserts or replaces; returns the previous value, if any.
    std::optional<V> put(const R& row, const C& column, V value)
    {
        if constexpr (requires { value == nullptr; }) {
            if (value == nullptr)
                throw std::invalid_argument("ConcurrentBiKeyHashMap: null value");
        } else if constexpr (pair_detail::IsOptional<V>::value) {
            if (!value)
                throw std::invalid_argument("ConcurrentBiKeyHashMap: null value");
        }
        std::unique_lock lock(m_mutex);
        auto [it, inserted] = m_map.try_emplace(Key(row, column), std::move(value));
        if (inserted)
            return std::nullopt;
        // try_emplace did not consume the value when the key was present
        std::optional<V> previous(std::move(it->second));
        it->second = std::move(value);
        return previous;
    }

    std::optional<V> get(const R& row, const C& column) const
    {
        std::shared_lock lock(m_mutex);
        const auto it = m_map.find(Key(row, column));
        if (it == m_map.end())
            return std::nullopt;
        return it->second;
    }

    std::optional<V> remove(const R& row, const C& column)
    {
        std::unique_lock lock(m_mutex);
        const auto it = m_map.find(Key(row, column));
        if (it == m_map.end())
            return std::nullopt;
        std::optional<V> removed(std::move(it->second));
        m_map.erase(it);
        return removed;
    }

    bool containsKeyPair(const R& row, const C& column) const
    {
        std::shared_lock lock(m_mutex);
        return m_map.find(Key(row, column)) != m_map.end();
    }

    bool containsRow(const R& row) const
    {
        std::shared_lock lock(m_mutex);
        for (const auto& [key, value] : m_map)
            if (key.getFirst() == row)
                return true;
        return false;
    }

    // Column key -> value of every stored pair with this row key.
    std::unordered_map<C, V> row(const R& row) const
    {
        std::unordered_map<C, V> result;
        std::shared_lock lock(m_mutex);
        for (const auto& [key, value] : m_map)
            if (key.getFirst() == row)
                result.emplace(key.getSecond(), value);
        return result;
    }

    // Row key -> value of every stored pair with this column key.
    std::unordered_map<R, V> column(const C& column) const
    {
        std::unordered_map<R, V> result;
        std::shared_lock lock(m_mutex);
        for (const auto& [key, value] : m_map)
            if (key.getSecond() == column)
                result.emplace(key.getFirst(), value);
        return result;
    }

    std::unordered_set<R> rowKeySet() const
    {
        std::unordered_set<R> result;
        std::shared_lock lock(m_mutex);
        for (const auto& entry : m_map)
            result.insert(entry.first.getFirst());
        return result;
    }

    std::unordered_set<C> columnKeySet() const
    {
        std::unordered_set<C> result;
        std::shared_lock lock(m_mutex);
        for (const auto& entry : m_map)
            result.insert(entry.first.getSecond());
        return result;
    }

    // One entry per stored pair (each pair once), in the table's iteration order.
    std::vector<Entry> entrySet() const
    {
        std::vector<Entry> result;
        std::shared_lock lock(m_mutex);
        result.reserve(m_map.size());
        for (const auto& [key, value] : m_map)
            result.emplace_back(key.getFirst(), key.getSecond(), value);
        return result;
    }

    std::vector<V> values() const
    {
        std::vector<V> result;
        std::shared_lock lock(m_mutex);
        result.reserve(m_map.size());
        for (const auto& entry : m_map)
            result.push_back(entry.second);
        return result;
    }

private:
    using Key = Pair<R, C>;

    mutable std::shared_mutex m_mutex;
    std::unordered_map<Key, V> m_map;
};

} // namespace gantrel::utility
