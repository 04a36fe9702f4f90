#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace gantrel::test {

// A fake vendor library built by the tests (fakes/FakePcanLibrary, fakes/FakeCanlib), opened a
// second time so a test reaches its control calls in the same loaded copy as the adapter.
class FakeVendorLibrary
{
public:
    // "FakePcanLibrary" or "FakeCanlib".
    explicit FakeVendorLibrary(const std::string& name)
        : m_path(libraryPath(name)), m_handle(::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            throw std::runtime_error("cannot load " + m_path + ": " + ::dlerror());
    }
    ~FakeVendorLibrary() { ::dlclose(m_handle); }
    FakeVendorLibrary(const FakeVendorLibrary&) = delete;
    FakeVendorLibrary& operator=(const FakeVendorLibrary&) = delete;

    const std::string& path() const { return m_path; }

    template <typename Fn>
    Fn call(const char* name) const
    {
        auto fn = reinterpret_cast<Fn>(::dlsym(m_handle, name));
        if (!fn)
            throw std::runtime_error(std::string("fake library lacks ") + name);
        return fn;
    }

private:
    static std::string libraryPath(const std::string& name)
    {
        std::string path = GANTREL_TEST_BINARY_DIR "/support/connectivity/fakes/lib";
        path.append(name).append(".so");
        return path;
    }

    std::string m_path;
    void* m_handle;
};

} // namespace gantrel::test
