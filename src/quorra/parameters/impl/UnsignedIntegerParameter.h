#pragma once
// A non-negative integer in one piece (0 to 65535, or the piece's narrower field).
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class UnsignedIntegerParameter
{
public:
    using Readable = ReadableOf<UnsignedIntegerParameter>;
    using ReadableWritable = ReadableWritableOf<UnsignedIntegerParameter>;
    using Writable = WritableOf<UnsignedIntegerParameter>;
    using Executable = ExecutableOf<UnsignedIntegerParameter>;

    explicit UnsignedIntegerParameter(const Param &piece) : m_piece(&piece) {}

    std::string_view name() const { return m_piece->name(); }
    const Param &firstParam() const { return *m_piece; }
    std::vector<const Param *> params() const { return {m_piece}; }
    Value decode(const PieceMap &answers) const;
    PieceMap encodePieces(const Value &value) const;
    // [value]; [0] when absent.
    PieceValues encodeExecute(const Value &value) const;

private:
    std::int32_t checked(const Value &value) const;

    const Param *m_piece;
};

} // namespace gantrel::quorra::parameters::impl
