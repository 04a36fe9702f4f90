#pragma once
// Every element of every source list, in source order; recomputed when a source changes.

#include "core/helpers/ui/ListBinding.h"

#include <memory>

namespace gantrel::core::helpers::ui {

template <typename T>
class ConcatListBinding : public ListBinding<T>
{
public:
    using Source = std::shared_ptr<ListBinding<T>>;

    explicit ConcatListBinding(std::vector<Source> sources) : m_sources(std::move(sources))
    {
        for (const auto& source : m_sources)
            m_ids.push_back(source->addListener([this](const ListChange<T>&) { this->invalidate(); }));
    }
    ~ConcatListBinding() override
    {
        for (std::size_t i = 0; i < m_sources.size(); ++i)
            m_sources[i]->removeListener(m_ids[i]);
    }
    ConcatListBinding(const ConcatListBinding&) = delete;
    ConcatListBinding& operator=(const ConcatListBinding&) = delete;

protected:
    std::vector<T> computeValue() override
    {
        std::vector<T> all;
        for (const auto& source : m_sources) {
            const auto& part = source->get();
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

private:
    std::vector<Source> m_sources;
    std::vector<int> m_ids;
};

} // namespace gantrel::core::helpers::ui
