#include "core/helpers/http/CurlLibrary.h"

#include "core/helpers/http/HttpsError.h"

#include <string>

namespace gantrel::core::helpers::http {

const CurlLibrary& CurlLibrary::instance()
{
    // Never closed: libcurl stays for the program's life, as a linked library would. A failed
    // open throws out of the initialisation, so the next call tries again.
    static const CurlLibrary* const library = new CurlLibrary(FILE_NAME);
    // Its result shows in the first handle: curl_easy_init fails after a failed global init.
    static const CURLcode initialised = library->globalInit(CURL_GLOBAL_DEFAULT);
    (void)initialised;
    return *library;
}

CurlLibrary::CurlLibrary(const char* fileName)
    : m_library(utility::SharedLibrary::open<HttpsError>(fileName, std::string("HTTPS is not available: ") + fileName
                                                                       + " could not be loaded: "))
{
    const std::string label = "HTTPS is not available:";
    m_library.bind<HttpsError>("curl_global_init", globalInit, label);
    m_library.bind<HttpsError>("curl_easy_init", easyInit, label);
    m_library.bind<HttpsError>("curl_easy_cleanup", easyCleanup, label);
    m_library.bind<HttpsError>("curl_easy_reset", easyReset, label);
    m_library.bind<HttpsError>("curl_easy_setopt", easySetopt, label);
    m_library.bind<HttpsError>("curl_easy_perform", easyPerform, label);
    m_library.bind<HttpsError>("curl_easy_getinfo", easyGetinfo, label);
    m_library.bind<HttpsError>("curl_easy_strerror", easyStrerror, label);
    m_library.bind<HttpsError>("curl_slist_append", slistAppend, label);
    m_library.bind<HttpsError>("curl_slist_free_all", slistFreeAll, label);
}

} // namespace gantrel::core::helpers::http
