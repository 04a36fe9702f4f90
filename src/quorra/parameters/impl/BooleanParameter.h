#pragma once
// A flag in one piece: 1 is true, every other number false.
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class BooleanParameter : public OnePieceKind<BooleanParameter>
{
public:
    using ReadableWritable = ReadableWritableOf<BooleanParameter>;
    using Executable = ExecutableOf<BooleanParameter>;

    using OnePieceKind::OnePieceKind;

    // [1] for true; [0] for false or no value.
    PieceValues encodeExecute(const Value &value) const;

private:
    friend class OnePieceKind<BooleanParameter>;
    static Value fromNumber(std::int32_t n) { return n == 1; }
    static std::int32_t toNumber(const Value &value);
};

} // namespace gantrel::quorra::parameters::impl
