#pragma once
// A command without argument: executing it sends the piece's id alone.
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class VoidParameter
{
public:
    using Executable = ExecutableOf<VoidParameter>;

    explicit VoidParameter(const Param &piece) : m_piece(&piece) {}

    std::string_view name() const { return m_piece->name(); }
    const Param &firstParam() const { return *m_piece; }
    // No numbers; any present value is refused with ParameterTypeError.
    PieceValues encodeExecute(const Value &value) const;

private:
    const Param *m_piece;
};

} // namespace gantrel::quorra::parameters::impl
