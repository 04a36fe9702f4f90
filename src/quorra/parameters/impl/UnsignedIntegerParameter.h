#pragma once
// A non-negative integer in one piece (0 to 65535, or the piece's narrower field).
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class UnsignedIntegerParameter : public OnePieceKind<UnsignedIntegerParameter>
{
public:
    using Readable = ReadableOf<UnsignedIntegerParameter>;
    using ReadableWritable = ReadableWritableOf<UnsignedIntegerParameter>;
    using Writable = WritableOf<UnsignedIntegerParameter>;
    using Executable = ExecutableOf<UnsignedIntegerParameter>;

    using OnePieceKind::OnePieceKind;

    // [value]; [0] when absent.
    PieceValues encodeExecute(const Value &value) const;

private:
    friend class OnePieceKind<UnsignedIntegerParameter>;
    static Value fromNumber(std::int32_t n) { return static_cast<std::int32_t>(n & 0xFFFF); }
    std::int32_t toNumber(const Value &value) const;
};

} // namespace gantrel::quorra::parameters::impl
