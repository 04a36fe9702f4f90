#include "connectivity/peakcan/CANMsgFD.h"

#include <array>
#include <cstddef>

namespace gantrel::connectivity::peakcan {

namespace {

constexpr std::array<int, 16> kLengths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

constexpr std::array<std::uint8_t, 65> makeCodes()
{
    std::array<std::uint8_t, 65> codes{};
    std::uint8_t code = 0;
    for (int length = 0; length <= 64; ++length) {
        while (kLengths[code] < length)
            ++code;
        codes[static_cast<std::size_t>(length)] = code;
    }
    return codes;
}

constexpr std::array<std::uint8_t, 65> kCodes = makeCodes();

} // namespace

std::uint8_t CANMsgFD::lengthToDLC(int length)
{
    if (length <= 0)
        return 0;
    return length > 64 ? 15 : kCodes[static_cast<std::size_t>(length)];
}

int CANMsgFD::dlcToLength(int dlc)
{
    if (dlc <= 0)
        return 0;
    return kLengths[static_cast<std::size_t>(dlc > 15 ? 15 : dlc)];
}

} // namespace gantrel::connectivity::peakcan
