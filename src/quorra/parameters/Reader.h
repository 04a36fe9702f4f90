#pragma once
// The parameters to read in one batch, each with its result map (empty until answered).
#include "utility/OrderedMap.h"
#include "quorra/parameters/PieceMap.h"
#include "quorra/parameters/ReadableParameter.h"

#include <initializer_list>
#include <span>
#include <vector>

namespace gantrel::quorra::parameters {

class Reader
{
public:
    using Map = ::gantrel::utility::OrderedMap<const ReadableParameter *, PieceMap>;

    // Adds parameters in order; one already present keeps its place and its results are emptied.
    // Raises InvalidArgumentError "No parameter supplied to be read" when none is given.
    Reader &add(std::span<const ReadableParameter *const> parameters);
    Reader &add(std::initializer_list<const ReadableParameter *> parameters);
    Reader &add(const ReadableParameter &parameter) { return add({&parameter}); }

    // A new list of the parameters in insertion order.
    std::vector<const ReadableParameter *> getParameters() const;

    bool contains(const ReadableParameter &p) const { return m_map.contains(&p); }
    const PieceMap *results(const ReadableParameter &p) const { return m_map.find(&p); }
    // Mutable results of a parameter, for the batch read that fills them; nullptr when absent.
    PieceMap *results(const ReadableParameter &p) { return m_map.find(&p); }

    const Map &entries() const { return m_map; }
    std::size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }

private:
    Map m_map;
};

} // namespace gantrel::quorra::parameters
