#include "connectivity/usb/PlatformEnum.h"

namespace gantrel::connectivity::usb {

std::string_view displayName(PlatformEnum platform)
{
    switch (platform) {
    case PlatformEnum::MACOS:
        return "macOS";
    case PlatformEnum::LINUX:
        return "Linux";
    case PlatformEnum::WINDOWS:
        return "Windows";
    case PlatformEnum::UNKNOWN:
        break;
    }
    return "Unknown";
}

PlatformEnum currentPlatform()
{
#if defined(__linux__)
    return PlatformEnum::LINUX;
#elif defined(_WIN32)
    return PlatformEnum::WINDOWS;
#elif defined(__APPLE__)
    return PlatformEnum::MACOS;
#else
    return PlatformEnum::UNKNOWN;
#endif
}

} // namespace gantrel::connectivity::usb
