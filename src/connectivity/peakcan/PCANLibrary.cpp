#include "connectivity/peakcan/PCANLibrary.h"

#include "connectivity/peakcan/PeakError.h"

#include <dlfcn.h>

#include <vector>

namespace gantrel::connectivity::peakcan {

namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<PCANLibrary> library;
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
        throw PeakError("PCAN-Basic library " + fileName + " lacks " + name);
}

} // namespace

PCANLibrary::~PCANLibrary()
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

std::string PCANLibrary::defaultFileName()
{
#if defined(__linux__)
    return "libpcanbasic.so";
#elif defined(__APPLE__)
    return "libPCBUSB.dylib";
#else
    return "PCANBasic.dll";
#endif
}

std::shared_ptr<PCANLibrary> PCANLibrary::load(const std::string& fileName)
{
    std::shared_ptr<PCANLibrary> library(new PCANLibrary());
    library->m_handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->m_handle == nullptr) {
        const char* error = ::dlerror();
        throw PeakError("PCAN-Basic library cannot be loaded: " + std::string(error ? error : fileName));
    }
    bind(library->m_handle, "CAN_Initialize", library->m_initialize, fileName);
    bind(library->m_handle, "CAN_InitializeFD", library->m_initializeFD, fileName);
    bind(library->m_handle, "CAN_Uninitialize", library->m_uninitialize, fileName);
    bind(library->m_handle, "CAN_Read", library->m_read, fileName);
    bind(library->m_handle, "CAN_ReadFD", library->m_readFD, fileName);
    bind(library->m_handle, "CAN_Write", library->m_write, fileName);
    bind(library->m_handle, "CAN_WriteFD", library->m_writeFD, fileName);
    bind(library->m_handle, "CAN_GetStatus", library->m_getStatus, fileName);
    bind(library->m_handle, "CAN_GetValue", library->m_getValue, fileName);
    return library;
}

std::shared_ptr<PCANLibrary> PCANLibrary::instance()
{
    std::lock_guard lock(slot().mutex);
    if (!slot().library)
        slot().library = load(defaultFileName());
    return slot().library;
}

void PCANLibrary::setInstance(std::shared_ptr<PCANLibrary> library)
{
    std::lock_guard lock(slot().mutex);
    slot().library = std::move(library);
}

PCANLibrary::Status PCANLibrary::initialize(Handle channel, std::uint16_t baudrate) const
{
    return m_initialize(channel, baudrate, 0, 0, 0);
}

PCANLibrary::Status PCANLibrary::initializeFD(Handle channel, const std::string& bitTiming) const
{
    std::vector<char> text(bitTiming.begin(), bitTiming.end());
    text.push_back('\0');
    return m_initializeFD(channel, text.data());
}

PCANLibrary::Status PCANLibrary::uninitialize(Handle channel) const { return m_uninitialize(channel); }

PCANLibrary::Status PCANLibrary::read(Handle channel, CANMsg& message, CANTimestamp& timestamp) const
{
    return m_read(channel, &message, &timestamp);
}

PCANLibrary::Status PCANLibrary::readFD(Handle channel, CANMsgFD& message, std::uint64_t& timestamp) const
{
    return m_readFD(channel, &message, &timestamp);
}

PCANLibrary::Status PCANLibrary::write(Handle channel, CANMsg& message) const { return m_write(channel, &message); }

PCANLibrary::Status PCANLibrary::writeFD(Handle channel, CANMsgFD& message) const
{
    return m_writeFD(channel, &message);
}

PCANLibrary::Status PCANLibrary::getStatus(Handle channel) const { return m_getStatus(channel); }

PCANLibrary::Status PCANLibrary::getValue(Handle channel, std::uint8_t parameter, void* buffer,
                                          std::uint32_t length) const
{
    return m_getValue(channel, parameter, buffer, length);
}

} // namespace gantrel::connectivity::peakcan
