#pragma once
// A block of a Kovanta module's event log that could not be transferred: the interface is gone,
// or chunks were still missing after the repair attempts.
#include "kovanta/KovantaError.h"

namespace gantrel::kovanta::eventlog {

class LogTransferError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

} // namespace gantrel::kovanta::eventlog
