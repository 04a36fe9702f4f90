#include "connectivity/kvaser/Canlib.h"

#include "connectivity/ConsoleLine.h"

#include "connectivity/kvaser/CanlibException.h"
#include "connectivity/LibrarySlot.h"

#include <iostream>

namespace gantrel::connectivity::kvaser {

namespace {

LibrarySlot<Canlib>& slot()
{
    static LibrarySlot<Canlib> s;
    return s;
}

constexpr const char* kLibraryLabel = "CANlib library";

} // namespace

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
    library->m_library = utility::SharedLibrary::open<CanlibException>(fileName, "CANlib cannot be loaded: ");
    const auto& lib = library->m_library;
    auto& api = library->m_api;
    lib.bind<CanlibException>("canInitializeLibrary", api.initializeLibrary, kLibraryLabel);
    lib.bind<CanlibException>("canOpenChannel", api.openChannel, kLibraryLabel);
    lib.bind<CanlibException>("canSetBusParams", api.setBusParams, kLibraryLabel);
    lib.bind<CanlibException>("canSetBusParamsFd", api.setBusParamsFd, kLibraryLabel);
    lib.bind<CanlibException>("canBusOn", api.busOn, kLibraryLabel);
    lib.bind<CanlibException>("canBusOff", api.busOff, kLibraryLabel);
    lib.bind<CanlibException>("canClose", api.close, kLibraryLabel);
    lib.bind<CanlibException>("canWrite", api.write, kLibraryLabel);
    lib.bind<CanlibException>("canRead", api.read, kLibraryLabel);
    lib.bind<CanlibException>("canReadStatus", api.readStatus, kLibraryLabel);
    api.initializeLibrary();
    return library;
}

std::shared_ptr<Canlib> Canlib::loadNativeLibrary()
{
    return slot().getOrMake([]() -> std::shared_ptr<Canlib> {
        try {
            return load(defaultFileName());
        } catch (const std::exception& e) {
            ConsoleLine::error() << "Kvaser CANlib not available: " << e.what();
            return nullptr;
        }
    });
}

std::shared_ptr<Canlib> Canlib::instance()
{
    return slot().get();
}

void Canlib::setInstance(std::shared_ptr<Canlib> library)
{
    slot().set(std::move(library));
}

} // namespace gantrel::connectivity::kvaser
