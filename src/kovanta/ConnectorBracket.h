#pragma once
// The Kovanta connector bracket.

namespace gantrel::kovanta {

class ConnectorBracket
{
public:
    virtual ~ConnectorBracket() = default;
};

} // namespace gantrel::kovanta
