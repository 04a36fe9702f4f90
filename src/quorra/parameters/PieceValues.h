#pragma once
// The numbers of one raw parameter id's value field, one per format letter (at most four);
// fixed capacity so that decoding an answer never allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace gantrel::quorra::parameters {

class PieceValues
{
public:
    static constexpr std::size_t Capacity = 4;

    constexpr PieceValues() = default;
    constexpr PieceValues(std::initializer_list<std::int32_t> values)
    {
        if (values.size() > Capacity)
            throw std::length_error("PieceValues: more than 4 numbers");
        for (std::int32_t v : values)
            m_values[m_size++] = v;
    }

    constexpr void push_back(std::int32_t v)
    {
        if (m_size == Capacity)
            throw std::length_error("PieceValues: more than 4 numbers");
        m_values[m_size++] = v;
    }
    constexpr void clear() { m_size = 0; }

    constexpr std::size_t size() const { return m_size; }
    constexpr bool empty() const { return m_size == 0; }
    constexpr std::int32_t operator[](std::size_t i) const { return m_values[i]; }
    constexpr std::int32_t first() const { return m_values[0]; }
    constexpr const std::int32_t *begin() const { return m_values.data(); }
    constexpr const std::int32_t *end() const { return m_values.data() + m_size; }

    friend constexpr bool operator==(const PieceValues &a, const PieceValues &b)
    {
        if (a.m_size != b.m_size)
            return false;
        for (std::size_t i = 0; i < a.m_size; ++i)
            if (a.m_values[i] != b.m_values[i])
                return false;
        return true;
    }

private:
    std::array<std::int32_t, Capacity> m_values{};
    std::size_t m_size = 0;
};

} // namespace gantrel::quorra::parameters
