#pragma once
// A Kovanta event-log record that cannot be decoded: a checksum that does not match, a role
// without event tables or an event id its table does not hold, or fewer than 32 bytes.
#include "kovanta/KovantaError.h"

namespace gantrel::kovanta::eventlog {

class BikeLogError : public KovantaError
{
public:
    using KovantaError::KovantaError;
};

} // namespace gantrel::kovanta::eventlog
