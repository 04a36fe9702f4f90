#pragma once
// libzip, opened on its first call rather than at start-up: the program starts without it and
// the libraries it pulls in (libcrypto, bzip2, xz, zstd). The zip reader's calls go to
// forwarders of the same names (ZipLibrary.cpp), which open the system's libzip.so.4 on the
// first call and bind each function on its own first call. Without the library a call throws
// ZipperError naming the file and the loader's message, and the next call tries again.

#include "utility/SharedLibrary.h"

namespace gantrel::utility {

class ZipLibrary
{
public:
    static constexpr const char* FILE_NAME = "libzip.so.4";

    // The process-wide library: opened on the first call and kept for the program's life.
    // Throws ZipperError where it cannot be opened. Thread-safe.
    static const SharedLibrary& library();
    // Opens fileName as this library, as library() opens FILE_NAME. Throws ZipperError naming the
    // file and the loader's message.
    static SharedLibrary open(const char* fileName);
};

} // namespace gantrel::utility
