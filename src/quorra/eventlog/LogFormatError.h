#pragma once
// An event-log record that cannot be decoded: too short, a check value that does not match,
// or an event code that cannot be read. The message says which.
#include "quorra/QuorraError.h"

namespace gantrel::quorra::eventlog {

class LogFormatError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

} // namespace gantrel::quorra::eventlog
