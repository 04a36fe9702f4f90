#pragma once
// The Kovanta remote.

namespace gantrel::kovanta {

class Remote
{
public:
    virtual ~Remote() = default;
};

} // namespace gantrel::kovanta
