#include "connectivity/kvaser/Canlib.h"

#include "connectivity/kvaser/CanlibException.h"

#include <dlfcn.h>

#include <iostream>

namespace gantrel::connectivity::kvaser {

namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<Canlib> library;
};

Slot& slot()
{
    static Slot s;
    return s;
}

template <typename Fn>
void bind(void* handle, const char* name, Fn& target, const std::string& fileName)
{
    target = reinterpret_cast<Fn>(::dlsym(handle, name));
    if (target == nullptr)
        throw CanlibException("CANlib library " + fileName + " lacks " + name);
}

} // namespace

Canlib::~Canlib()
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

std::string Canlib::defaultFileName()
{
#if defined(_WIN32)
    return "canlib32.dll";
#elif defined(__APPLE__)
    return "libcanlib.dylib";
#else
    return "libcanlib.so";
#endif
}

std::shared_ptr<Canlib> Canlib::load(const std::string& fileName)
{
    std::shared_ptr<Canlib> library(new Canlib());
    library->m_handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->m_handle == nullptr) {
        const char* error = ::dlerror();
        throw CanlibException("CANlib cannot be loaded: " + std::string(error ? error : fileName));
    }
    auto& api = library->m_api;
    bind(library->m_handle, "canInitializeLibrary", api.initializeLibrary, fileName);
    bind(library->m_handle, "canOpenChannel", api.openChannel, fileName);
    bind(library->m_handle, "canSetBusParams", api.setBusParams, fileName);
    bind(library->m_handle, "canSetBusParamsFd", api.setBusParamsFd, fileName);
    bind(library->m_handle, "canBusOn", api.busOn, fileName);
    bind(library->m_handle, "canBusOff", api.busOff, fileName);
    bind(library->m_handle, "canClose", api.close, fileName);
    bind(library->m_handle, "canWrite", api.write, fileName);
    bind(library->m_handle, "canRead", api.read, fileName);
    bind(library->m_handle, "canReadStatus", api.readStatus, fileName);
    api.initializeLibrary();
    return library;
}

std::shared_ptr<Canlib> Canlib::loadNativeLibrary()
{
    std::lock_guard lock(slot().mutex);
    if (!slot().library) {
        try {
            slot().library = load(defaultFileName());
        } catch (const std::exception& e) {
            std::cerr << "Kvaser CANlib not available: " << e.what() << std::endl;
        }
    }
    return slot().library;
}

std::shared_ptr<Canlib> Canlib::instance()
{
    std::lock_guard lock(slot().mutex);
    return slot().library;
}

void Canlib::setInstance(std::shared_ptr<Canlib> library)
{
    std::lock_guard lock(slot().mutex);
    slot().library = std::move(library);
}

} // namespace gantrel::connectivity::kvaser
