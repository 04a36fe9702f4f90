#include "utility/InterruptedError.h"

namespace gantrel::utility {

InterruptedError::InterruptedError() : std::runtime_error("interrupted") {}

InterruptedError::InterruptedError(const std::string& what) : std::runtime_error(what) {}

} // namespace gantrel::utility
