/*
 * Owns one dlopen handle: tryOpen() acquires it, moves hand it over and close() releases it, with
 * null meaning that nothing is open.
 */
#include "utility/SharedLibrary.h"

#include <dlfcn.h>

namespace gantrel::utility {

SharedLibrary::~SharedLibrary()
{
    close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_fileName(std::move(other.m_fileName))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    // Without this test, a self-move would close the library and lose its handle.
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_fileName = std::move(other.m_fileName);
    }
    return *this;
}

bool SharedLibrary::tryOpen(const std::string& fileName, std::string& loaderError)
{
    // Releases a library opened earlier, since its handle is about to be overwritten.
    close();
    m_fileName = fileName;
    m_handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle != nullptr)
        return true;
    const char* error = ::dlerror();
    loaderError = error ? error : fileName;
    return false;
}

void* SharedLibrary::symbol(const char* name) const
{
    return m_handle != nullptr ? ::dlsym(m_handle, name) : nullptr;
}

void SharedLibrary::close()
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
    // Makes a repeated close() harmless.
    m_handle = nullptr;
}

} // namespace gantrel::utility
