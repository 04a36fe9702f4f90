#include "core/helpers/http/CurlLibrary.h"

#include "core/helpers/http/HttpsError.h"

#include <dlfcn.h>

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

CurlLibrary::CurlLibrary(const char* fileName) : m_fileName(fileName)
{
    m_handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* error = ::dlerror();
        throw HttpsError(std::string("HTTPS is not available: ") + fileName + " could not be loaded ("
                         + (error ? error : "no reason given") + ")");
    }
    try {
        bind("curl_global_init", globalInit);
        bind("curl_easy_init", easyInit);
        bind("curl_easy_cleanup", easyCleanup);
        bind("curl_easy_reset", easyReset);
        bind("curl_easy_setopt", easySetopt);
        bind("curl_easy_perform", easyPerform);
        bind("curl_easy_getinfo", easyGetinfo);
        bind("curl_easy_strerror", easyStrerror);
        bind("curl_slist_append", slistAppend);
        bind("curl_slist_free_all", slistFreeAll);
    } catch (...) {
        ::dlclose(m_handle);
        throw;
    }
}

CurlLibrary::~CurlLibrary()
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

template <typename Fn>
void CurlLibrary::bind(const char* name, Fn& target)
{
    target = reinterpret_cast<Fn>(::dlsym(m_handle, name));
    if (target == nullptr)
        throw HttpsError(std::string("HTTPS is not available: ") + m_fileName + " lacks " + name);
}

} // namespace gantrel::core::helpers::http
