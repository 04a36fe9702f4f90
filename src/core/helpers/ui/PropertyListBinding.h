#pragma once
// A property seen as a list: empty while the property holds nothing, else its one value.

#include "core/helpers/ui/ListBinding.h"

namespace gantrel::core::helpers::ui {

template <typename T>
class PropertyListBinding : public ListBinding<T>
{
public:
    explicit PropertyListBinding(std::optional<T> value = std::nullopt) : m_value(std::move(value)) {}

    const std::optional<T>& value() const { return m_value; }
    void set(std::optional<T> value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        this->invalidate();
    }

protected:
    std::vector<T> computeValue() override { return m_value ? std::vector<T>{*m_value} : std::vector<T>{}; }

private:
    std::optional<T> m_value;
};

} // namespace gantrel::core::helpers::ui
