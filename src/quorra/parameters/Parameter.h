#pragma once
// Root of the typed Quorra parameters (a value of the application carried by raw ids).
// Typed parameters are static table entries: immutable and shared by all threads.
#include <string_view>

namespace gantrel::quorra::parameters {

class Parameter
{
public:
    virtual ~Parameter() = default;
    // A name for log lines; the name of the first piece unless the table gives another.
    virtual std::string_view name() const = 0;
};

} // namespace gantrel::quorra::parameters
