#pragma once
// A failed request or step of the display's serial DFU transfer; the message is the whole text
// the console shows ("Operation Timed out", "Invalid object : 60 01 05 ", ...).
#include "quorra/QuorraError.h"

namespace gantrel::quorra::display {

class DfuError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

} // namespace gantrel::quorra::display
