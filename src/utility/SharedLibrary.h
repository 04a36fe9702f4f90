#pragma once

#include <string>
#include <utility>

namespace gantrel::utility {

// A shared library opened with dlopen, closed again when the last owner lets it go. Vendor
// bindings (CANlib, PCAN-Basic) and the system libraries opened on first use (libcrypto, libzip,
// libcurl) open one and bind the few calls they need; failures are thrown as the caller's own
// error type so each binding keeps its messages.
class SharedLibrary
{
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens fileName (a name or path) with all symbols resolved now. On failure throws
    // Error(failurePrefix + the loader's message, or the file name where it gives none).
    template <typename Error>
    static SharedLibrary open(const std::string& fileName, const std::string& failurePrefix)
    {
        SharedLibrary library;
        std::string loaderError;
        if (!library.tryOpen(fileName, loaderError))
            throw Error(failurePrefix + loaderError);
        return library;
    }

    // Binds the exported function `name` to target. When the library lacks it, throws
    // Error(libraryLabel + " " + file name + " lacks " + name).
    template <typename Error, typename Fn>
    void bind(const char* name, Fn& target, const std::string& libraryLabel) const
    {
        target = reinterpret_cast<Fn>(symbol(name));
        if (target == nullptr)
            throw Error(libraryLabel + " " + m_fileName + " lacks " + name);
    }

    // The exported function `name` as a pointer of type Fn; throws as bind does.
    template <typename Error, typename Fn>
    Fn function(const char* name, const std::string& libraryLabel) const
    {
        Fn target = nullptr;
        bind<Error>(name, target, libraryLabel);
        return target;
    }

    bool isOpen() const { return m_handle != nullptr; }
    const std::string& fileName() const { return m_fileName; }

private:
    bool tryOpen(const std::string& fileName, std::string& loaderError);
    void* symbol(const char* name) const;
    void close();

    void* m_handle = nullptr;
    std::string m_fileName;
};

} // namespace gantrel::utility
