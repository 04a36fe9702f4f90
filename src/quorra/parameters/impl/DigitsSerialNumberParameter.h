#pragma once
// A text of decimal digits, four per piece (the display's board serial number).
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class DigitsSerialNumberParameter : public PieceListKind<DigitsSerialNumberParameter>
{
public:
    using ReadableWritable = ReadableWritableOf<DigitsSerialNumberParameter>;

    using PieceListKind::PieceListKind;

    // "%04d" per piece; no value unless every piece answered.
    Value decode(const PieceMap &answers) const;
    // Requires a text (trimmed of codes up to 32) of only digits, at most four per piece;
    // shorter texts are filled with zeros on the left.
    PieceMap encodePieces(const Value &value) const;
};

} // namespace gantrel::quorra::parameters::impl
