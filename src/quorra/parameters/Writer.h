#pragma once
// The parameters to write in one batch, each with the pieces made from its value.
#include "utility/OrderedMap.h"
#include "quorra/parameters/PieceMap.h"
#include "quorra/parameters/Value.h"
#include "quorra/parameters/WritableParameter.h"

#include <vector>

namespace gantrel::quorra::parameters {

class Writer
{
public:
    using Map = ::gantrel::utility::OrderedMap<const WritableParameter *, PieceMap>;

    // Asks the parameter for its pieces (which may refuse the value with an error, leaving the
    // Writer unchanged); a parameter already present keeps its place and gets the new pieces.
    Writer &add(const WritableParameter &parameter, const Value &value);

    std::vector<const WritableParameter *> getParameters() const;
    bool contains(const WritableParameter &p) const { return m_map.contains(&p); }
    const PieceMap *pieces(const WritableParameter &p) const { return m_map.find(&p); }

    const Map &entries() const { return m_map; }
    std::size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }

private:
    Map m_map;
};

} // namespace gantrel::quorra::parameters
