#pragma once
// A file that RegularFile would not read: missing, not a regular file, too large or unreadable.

#include <stdexcept>

namespace gantrel::utility {

class RegularFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace gantrel::utility
