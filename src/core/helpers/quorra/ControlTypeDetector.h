#pragma once
// Derives the handlebar remote type of a Quorra display from the remote's 16-digit serial
// number (3 digits, a literal 0, a 5-digit article number, a 7-digit running number).
#include "quorra/display/Display.h"

#include <QString>

namespace gantrel::core::helpers {

class ControlTypeDetector
{
public:
    // Never fails: any text that is no known remote's serial number gives NA.
    static quorra::display::Display::ControlType detectBySerialNumber(const QString &serialNumber);
};

} // namespace gantrel::core::helpers
