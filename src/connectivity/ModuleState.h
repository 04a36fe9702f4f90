#pragma once
// The connection state of a device module (Quorra and Kovanta alike), derived from what was
// heard of it lately.
#include <QString>

#include <array>
#include <string_view>

namespace gantrel::connectivity {

enum class ModuleState {
    APP_CONNECTED, // the application runs and answers
    BL_CONNECTED,  // the module runs its bootloader
    DISCONNECTED,
    TEST_CONNECTED, // the application runs in factory-test mode
};

inline constexpr std::array<std::string_view, 4> ModuleStateNames{"APP_CONNECTED", "BL_CONNECTED", "DISCONNECTED",
                                                                  "TEST_CONNECTED"};

inline QString toString(ModuleState state)
{
    const std::string_view n = ModuleStateNames[static_cast<std::size_t>(state)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::connectivity
