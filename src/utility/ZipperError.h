#pragma once
// Failure to unpack an archive: unreadable or damaged, wrong password, entry too large.

#include <stdexcept>

namespace gantrel::utility {

class ZipperError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace gantrel::utility
