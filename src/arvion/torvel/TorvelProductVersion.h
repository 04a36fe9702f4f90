#pragma once
// The unit's software version as its application device's USB product text carries it, after
// the last lower-case 'v'. A minor version of 10 or more is written as the one character whose
// code is 48 plus the minor version ("2.E" is 2.21, "2.<" is 2.12); a digit followed by other
// characters is a one-digit minor version ("2.5b" is 2.05).
#include <QString>

namespace gantrel::arvion::torvel {

class TorvelProductVersion
{
public:
    TorvelProductVersion() = delete;

    // The version as a decimal number; 0.0 when the text holds no readable version.
    static double parse(const QString& product);
};

} // namespace gantrel::arvion::torvel
