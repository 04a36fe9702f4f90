#pragma once
// OpenSSL's libcrypto, opened on its first call rather than at start-up: the program starts
// without it. The program's calls to libcrypto go to forwarders of the same names
// (CryptoLibrary.cpp), which open the system's libcrypto.so.3 on the first call and bind each
// function on its own first call. Without the library a call throws CryptoLibrary::Unavailable
// naming the file and the loader's message, and the next call tries to open it again.

#include "utility/SharedLibrary.h"

#include <stdexcept>

namespace gantrel::utility {

class CryptoLibrary
{
public:
    static constexpr const char* FILE_NAME = "libcrypto.so.3";

    class Unavailable : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // The process-wide library: opened on the first call and kept for the program's life.
    // Throws Unavailable where it cannot be opened. Thread-safe.
    static const SharedLibrary& library();
    // Opens fileName as this library, as library() opens FILE_NAME. Throws Unavailable naming the
    // file and the loader's message.
    static SharedLibrary open(const char* fileName);
    // Whether the process holds libcrypto already, opened here or by a library that links it
    // (libcurl, libzip, Qt's TLS back-end); opens nothing.
    static bool isLoaded();
};

} // namespace gantrel::utility
