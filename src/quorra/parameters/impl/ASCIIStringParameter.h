#pragma once
// A text of two characters per piece ("BB" pieces), first piece first; zeros are skipped.
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class ASCIIStringParameter : public PieceListKind<ASCIIStringParameter>
{
public:
    using ReadableWritable = ReadableWritableOf<ASCIIStringParameter>;

    using PieceListKind::PieceListKind;

    Value decode(const PieceMap &answers) const;
    // Requires a text of at most two characters per piece, each with a code of 255 or less.
    PieceMap encodePieces(const Value &value) const;
};

} // namespace gantrel::quorra::parameters::impl
