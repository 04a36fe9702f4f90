#pragma once
// Insertion-ordered map from raw parameter id to its numbers: the answers of a read and the
// pieces of a write.
#include "utility/OrderedMap.h"
#include "quorra/parameters/Param.h"
#include "quorra/parameters/PieceValues.h"

namespace gantrel::quorra::parameters {

using PieceMap = ::gantrel::utility::OrderedMap<const Param *, PieceValues>;

} // namespace gantrel::quorra::parameters
