#pragma once
// libcurl, opened on the first HTTPS call rather than at start-up: the system's libcurl.so.4 with
// the few calls the HTTPS client makes. The program starts without it and the libraries it pulls
// in (TLS, HTTP/2, LDAP, SSH, IDN, Kerberos); without the library an HTTPS call fails with a
// clear error, and the next call tries to open it again.

#include "utility/SharedLibrary.h"

#include <curl/curl.h>

namespace gantrel::core::helpers::http {

class CurlLibrary
{
public:
    static constexpr const char* FILE_NAME = "libcurl.so.4";

    // The process-wide binding: opened and initialised (curl_global_init) on the first call, and
    // kept for the program's life. Throws HttpsError where it cannot be opened. Thread-safe.
    static const CurlLibrary& instance();

    // Opens fileName and binds every call below. Throws HttpsError naming the file and the
    // loader's message, or the call the library lacks.
    explicit CurlLibrary(const char* fileName);
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_reset) easyReset = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;

private:
    utility::SharedLibrary m_library;
};

} // namespace gantrel::core::helpers::http
