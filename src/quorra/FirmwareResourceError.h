#pragma once
// A firmware image or bundle built into the program is missing or cannot be read.
#include "quorra/QuorraError.h"

namespace gantrel::quorra {

class FirmwareResourceError : public QuorraError
{
public:
    using QuorraError::QuorraError;
};

} // namespace gantrel::quorra
