#include "quorra/parameters/Writer.h"

namespace gantrel::quorra::parameters {

Writer &Writer::add(const WritableParameter &parameter, const Value &value)
{
    PieceMap pieces = parameter.getPieces(value); // may refuse; the Writer stays unchanged
    m_map.put(&parameter, std::move(pieces));
    return *this;
}

std::vector<const WritableParameter *> Writer::getParameters() const
{
    std::vector<const WritableParameter *> out;
    out.reserve(m_map.size());
    for (const auto &[p, pieces] : m_map)
        out.push_back(p);
    return out;
}

} // namespace gantrel::quorra::parameters
