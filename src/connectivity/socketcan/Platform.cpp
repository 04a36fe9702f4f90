#include "connectivity/socketcan/Platform.h"

#include <mutex>

namespace gantrel::connectivity::socketcan {

bool Platform::loadNativeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { /* socket calls are part of libc: nothing to load */ });
    return true;
}

} // namespace gantrel::connectivity::socketcan
