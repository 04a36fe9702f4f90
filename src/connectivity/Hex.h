#pragma once
// Hexadecimal digits for the frame texts of the connectivity layer (SLCAN lines, simulator
// lines, log lines): one place for the digit tables and the digit reader.
#include <cstdint>

namespace gantrel::connectivity {

class Hex
{
public:
    static constexpr char kLowerDigits[] = "0123456789abcdef";
    static constexpr char kUpperDigits[] = "0123456789ABCDEF";

    // The value of one hex digit (either case), or -1 for any other character.
    static constexpr int digitValue(char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
};

} // namespace gantrel::connectivity
