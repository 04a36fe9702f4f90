#include "quorra/parameters/Reader.h"

#include "quorra/QuorraError.h"

namespace gantrel::quorra::parameters {

Reader &Reader::add(std::span<const ReadableParameter *const> parameters)
{
    if (parameters.empty())
        throw InvalidArgumentError("No parameter supplied to be read");
    for (const ReadableParameter *p : parameters) {
        if (p == nullptr)
            throw InvalidArgumentError("No parameter supplied to be read");
    }
    for (const ReadableParameter *p : parameters)
        m_map.put(p, PieceMap{});
    return *this;
}

Reader &Reader::add(std::initializer_list<const ReadableParameter *> parameters)
{
    return add(std::span<const ReadableParameter *const>(parameters.begin(), parameters.size()));
}

std::vector<const ReadableParameter *> Reader::getParameters() const
{
    std::vector<const ReadableParameter *> out;
    out.reserve(m_map.size());
    for (const auto &[p, results] : m_map)
        out.push_back(p);
    return out;
}

} // namespace gantrel::quorra::parameters
