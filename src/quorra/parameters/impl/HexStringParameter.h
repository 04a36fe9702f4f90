#pragma once
// A text of two lower-case hex digits per answer number (the IoT module's serial number); no
// value unless every piece answered.
#include "quorra/parameters/impl/PieceKind.h"

namespace gantrel::quorra::parameters::impl {

class HexStringParameter : public PieceListKind<HexStringParameter>
{
public:
    using Readable = ReadableOf<HexStringParameter>;

    using PieceListKind::PieceListKind;

    Value decode(const PieceMap &answers) const;
};

} // namespace gantrel::quorra::parameters::impl
