#pragma once
// A UUID over eight 16-bit pieces, most significant bytes first.
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class UUIDParameter : public PieceListKind<UUIDParameter>
{
public:
    using Readable = ReadableOf<UUIDParameter>;
    using ReadableWritable = ReadableWritableOf<UUIDParameter>;

    using PieceListKind::PieceListKind;

    // No value unless the kind has eight pieces and every one answered.
    Value decode(const PieceMap &answers) const;
    // Nothing to write without a value or without eight pieces.
    PieceMap encodePieces(const Value &value) const;
};

} // namespace gantrel::quorra::parameters::impl
