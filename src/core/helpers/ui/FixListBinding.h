#pragma once
// A stable list that mirrors a list binding by small in-place edits: a recomputed source is
// compared with the list and only the differing middle is removed and inserted, so an element
// that stays (a widget in a child list) is never taken out and put back.

#include "core/helpers/ui/ListBinding.h"

#include <algorithm>
#include <memory>

namespace gantrel::core::helpers::ui {

template <typename T>
class FixListBinding
{
public:
    // One edit of the stable list: remove [from, from + removeCount), then insert items at from,
    // or (setAll) replace the whole content by items.
    struct Edit
    {
        int from = 0;
        int removeCount = 0;
        std::vector<T> inserted;
        bool setAll = false;
    };
    using Listener = std::function<void(const Edit&)>;

    explicit FixListBinding(std::shared_ptr<ListBinding<T>> source) : m_source(std::move(source))
    {
        m_listenerId = m_source->addListener([this](const ListChange<T>& change) { onSourceChange(change); });
    }
    ~FixListBinding() { m_source->removeListener(m_listenerId); }
    FixListBinding(const FixListBinding&) = delete;
    FixListBinding& operator=(const FixListBinding&) = delete;

    // The stable list; created from the source's current value on first use.
    const std::vector<T>& computeValue()
    {
        if (!m_created) {
            m_list = m_source->get();
            m_created = true;
        }
        return m_list;
    }
    const std::vector<T>& get() { return computeValue(); }

    void setListener(Listener listener) { m_listener = std::move(listener); }

    // The edits that turn removed into added, keeping their common prefix and suffix in place.
    static std::vector<Edit> diff(const std::vector<T>& removed, const std::vector<T>& added)
    {
        const int rs = static_cast<int>(removed.size());
        const int as = static_cast<int>(added.size());
        const int n = std::max(rs, as);
        int start = -1;
        for (int i = 0; i < n; ++i) {
            if (i >= rs || i >= as || !(removed[i] == added[i])) {
                start = i;
                break;
            }
        }
        if (start == -1)
            return {Edit{0, rs, added, true}};
        const int delta = as - rs;
        // The first index from which the rest of removed equals the rest of added; the suffix
        // must not reach back into the common prefix.
        int end = rs;
        for (int i = std::max(start, start - delta); i < rs; ++i) {
            if (std::equal(removed.begin() + i, removed.end(), added.begin() + (i + delta), added.end())) {
                end = i;
                break;
            }
        }
        std::vector<Edit> edits;
        if (end > start)
            edits.push_back(Edit{start, end - start, {}, false});
        if ((end - start) + delta >= 1)
            edits.push_back(Edit{start, 0, std::vector<T>(added.begin() + start, added.begin() + (end + delta)), false});
        return edits;
    }

    void onSourceChange(const ListChange<T>& change)
    {
        m_created = true; // an absent list starts empty
        for (const auto& step : change.steps) {
            using Kind = typename ListChange<T>::Step::Kind;
            if (step.kind == Kind::Update)
                continue;
            if (step.wasReplaced() && static_cast<int>(step.removed.size()) == static_cast<int>(m_list.size())) {
                for (const auto& edit : diff(step.removed, step.added))
                    apply(edit);
            } else if (step.kind == Kind::Permutation) {
                const auto& current = m_source->get();
                apply(Edit{step.from, step.to - step.from, {}, false});
                apply(Edit{step.from, 0, std::vector<T>(current.begin() + step.from, current.begin() + step.to), false});
            } else {
                if (!step.removed.empty())
                    apply(Edit{step.from, static_cast<int>(step.removed.size()), {}, false});
                if (!step.added.empty())
                    apply(Edit{step.from, 0, step.added, false});
            }
        }
    }

private:
    void apply(const Edit& edit)
    {
        if (edit.setAll) {
            m_list = edit.inserted;
        } else {
            // Ranges outside the list cannot occur while it mirrors the source; clamp them.
            const int size = static_cast<int>(m_list.size());
            const int from = std::clamp(edit.from, 0, size);
            const int count = std::clamp(edit.removeCount, 0, size - from);
            m_list.erase(m_list.begin() + from, m_list.begin() + from + count);
            m_list.insert(m_list.begin() + from, edit.inserted.begin(), edit.inserted.end());
        }
        if (m_listener)
            m_listener(edit);
    }

    std::shared_ptr<ListBinding<T>> m_source;
    int m_listenerId = 0;
    std::vector<T> m_list;
    bool m_created = false;
    Listener m_listener;
};

} // namespace gantrel::core::helpers::ui
