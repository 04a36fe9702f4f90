#pragma once
// A flag in one piece: 1 is true, every other number false.
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class BooleanParameter
{
public:
    using ReadableWritable = ReadableWritableOf<BooleanParameter>;
    using Executable = ExecutableOf<BooleanParameter>;

    explicit BooleanParameter(const Param &piece) : m_piece(&piece) {}

    std::string_view name() const { return m_piece->name(); }
    const Param &firstParam() const { return *m_piece; }
    std::vector<const Param *> params() const { return {m_piece}; }
    Value decode(const PieceMap &answers) const;
    PieceMap encodePieces(const Value &value) const;
    // [1] for true; [0] for false or no value.
    PieceValues encodeExecute(const Value &value) const;

private:
    const Param *m_piece;
};

} // namespace gantrel::quorra::parameters::impl
