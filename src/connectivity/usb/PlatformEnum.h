#pragma once

#include <string_view>

namespace gantrel::connectivity::usb {

// The operating system the process runs on, fixed at first use.
enum class PlatformEnum { MACOS, LINUX, WINDOWS, UNKNOWN };

// "macOS", "Linux", "Windows" or "Unknown".
std::string_view displayName(PlatformEnum platform);

// The platform this build runs on (decided at compile time, so it never changes).
PlatformEnum currentPlatform();

} // namespace gantrel::connectivity::usb
