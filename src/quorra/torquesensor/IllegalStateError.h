#pragma once
// An operation of the torque sensor that its connection state does not allow ("App not
// connected").
#include "quorra/QuorraError.h"

namespace gantrel::quorra::torquesensor {

class IllegalStateError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

} // namespace gantrel::quorra::torquesensor
