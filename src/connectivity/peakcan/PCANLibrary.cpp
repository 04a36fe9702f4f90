#include "connectivity/peakcan/PCANLibrary.h"

#include "connectivity/LibrarySlot.h"
#include "connectivity/peakcan/PeakError.h"

#include <vector>

namespace gantrel::connectivity::peakcan {

namespace {

LibrarySlot<PCANLibrary>& slot()
{
    static LibrarySlot<PCANLibrary> s;
    return s;
}

constexpr const char* kLibraryLabel = "PCAN-Basic library";

} // namespace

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
    library->m_library = utility::SharedLibrary::open<PeakError>(fileName, "PCAN-Basic library cannot be loaded: ");
    const auto& lib = library->m_library;
    lib.bind<PeakError>("CAN_Initialize", library->m_initialize, kLibraryLabel);
    lib.bind<PeakError>("CAN_InitializeFD", library->m_initializeFD, kLibraryLabel);
    lib.bind<PeakError>("CAN_Uninitialize", library->m_uninitialize, kLibraryLabel);
    lib.bind<PeakError>("CAN_Read", library->m_read, kLibraryLabel);
    lib.bind<PeakError>("CAN_ReadFD", library->m_readFD, kLibraryLabel);
    lib.bind<PeakError>("CAN_Write", library->m_write, kLibraryLabel);
    lib.bind<PeakError>("CAN_WriteFD", library->m_writeFD, kLibraryLabel);
    lib.bind<PeakError>("CAN_GetStatus", library->m_getStatus, kLibraryLabel);
    lib.bind<PeakError>("CAN_GetValue", library->m_getValue, kLibraryLabel);
    return library;
}

std::shared_ptr<PCANLibrary> PCANLibrary::instance()
{
    return slot().getOrMake([] { return load(defaultFileName()); });
}

void PCANLibrary::setInstance(std::shared_ptr<PCANLibrary> library)
{
    slot().set(std::move(library));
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

PCANLibrary::Status PCANLibrary::uninitialize(Handle channel) const
{
    return m_uninitialize(channel);
}

PCANLibrary::Status PCANLibrary::read(Handle channel, CANMsg& message, CANTimestamp& timestamp) const
{
    return m_read(channel, &message, &timestamp);
}

PCANLibrary::Status PCANLibrary::readFD(Handle channel, CANMsgFD& message, std::uint64_t& timestamp) const
{
    return m_readFD(channel, &message, &timestamp);
}

PCANLibrary::Status PCANLibrary::write(Handle channel, CANMsg& message) const
{
    return m_write(channel, &message);
}

PCANLibrary::Status PCANLibrary::writeFD(Handle channel, CANMsgFD& message) const
{
    return m_writeFD(channel, &message);
}

PCANLibrary::Status PCANLibrary::getStatus(Handle channel) const
{
    return m_getStatus(channel);
}

PCANLibrary::Status PCANLibrary::getValue(Handle channel, std::uint8_t parameter, void* buffer, std::uint32_t length) const
{
    return m_getValue(channel, parameter, buffer, length);
}

} // namespace gantrel::connectivity::peakcan
