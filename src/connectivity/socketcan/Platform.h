#pragma once

namespace gantrel::connectivity::socketcan {

// Makes the SocketCAN binding ready before the first channel is opened. Our channels use the
// kernel's socket calls directly (linux/can.h), so there is no native library to find, extract
// or load: the one-time initialisation has nothing to do and always succeeds. It stays the one
// place to change should a separately loaded binding ever be used.
class Platform
{
public:
    // Runs the one-time initialisation under a process-wide lock; true when the binding is ready.
    static bool loadNativeLibrary();
};

} // namespace gantrel::connectivity::socketcan
