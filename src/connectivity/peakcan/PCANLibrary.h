#pragma once

#include "utility/SharedLibrary.h"
#include "connectivity/peakcan/CANChannelInformation.h"
#include "connectivity/peakcan/CANMsg.h"
#include "connectivity/peakcan/CANMsgFD.h"
#include "connectivity/peakcan/CANTimestamp.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gantrel::connectivity::peakcan {

// The binding to PEAK-System's PCAN-Basic library, loaded at run time with dlopen. Only the few
// calls the PEAK adapter needs are bound, under our own declarations.
class PCANLibrary
{
public:
    using Status = std::uint32_t;
    using Handle = std::uint16_t;

    static constexpr Status kOk = 0x00000;
    static constexpr Status kReceiveQueueEmpty = 0x00020;
    static constexpr Handle kNoneBus = 0x00;
    static constexpr std::uint16_t kBaud250K = 0x011C;
    static constexpr std::uint16_t kBaud500K = 0x001C;
    static constexpr std::uint8_t kParamChannelCondition = 13;
    static constexpr std::uint8_t kParamChannelFeatures = 22;
    static constexpr std::uint8_t kParamAttachedChannelsCount = 42;
    static constexpr std::uint8_t kParamAttachedChannels = 43;
    static constexpr std::uint8_t kMessageStandard = 0x00;
    static constexpr std::uint8_t kMessageRtr = 0x01;
    static constexpr std::uint8_t kMessageExtended = 0x02;
    static constexpr std::uint8_t kMessageFd = 0x04;
    static constexpr std::uint8_t kMessageBrs = 0x08;
    static constexpr std::uint8_t kMessageErrorFrame = 0x40;
    static constexpr std::uint8_t kMessageStatus = 0x80;

    // Library calls, as PCAN-Basic exports them.
    using InitializeFn = Status (*)(Handle, std::uint16_t btr0btr1, std::uint8_t hwType, std::uint32_t ioPort,
                                    std::uint16_t interrupt);
    using InitializeFDFn = Status (*)(Handle, char* bitrateFD);
    using UninitializeFn = Status (*)(Handle);
    using ReadFn = Status (*)(Handle, CANMsg*, CANTimestamp*);
    using ReadFDFn = Status (*)(Handle, CANMsgFD*, std::uint64_t* timestamp);
    using WriteFn = Status (*)(Handle, CANMsg*);
    using WriteFDFn = Status (*)(Handle, CANMsgFD*);
    using GetStatusFn = Status (*)(Handle);
    using GetValueFn = Status (*)(Handle, std::uint8_t parameter, void* buffer, std::uint32_t bufferLength);

    ~PCANLibrary() = default;
    PCANLibrary(const PCANLibrary&) = delete;
    PCANLibrary& operator=(const PCANLibrary&) = delete;

    // "libpcanbasic.so" on Linux, "libPCBUSB.dylib" on macOS, "PCANBasic.dll" elsewhere.
    static std::string defaultFileName();

    // Loads and binds the library from a file name or path. Throws PeakError with the loader's
    // message when it cannot be found or lacks a call.
    static std::shared_ptr<PCANLibrary> load(const std::string& fileName);

    // The process-wide binding, made on first use from the default name; throws PeakError
    // (and tries again on the next use) when the library is not there.
    static std::shared_ptr<PCANLibrary> instance();
    // Tests: put a binding in place (or nullptr to load afresh on next use).
    static void setInstance(std::shared_ptr<PCANLibrary> library);

    Status initialize(Handle channel, std::uint16_t baudrate) const;
    Status initializeFD(Handle channel, const std::string& bitTiming) const;
    Status uninitialize(Handle channel) const;
    Status read(Handle channel, CANMsg& message, CANTimestamp& timestamp) const;
    Status readFD(Handle channel, CANMsgFD& message, std::uint64_t& timestamp) const;
    Status write(Handle channel, CANMsg& message) const;
    Status writeFD(Handle channel, CANMsgFD& message) const;
    Status getStatus(Handle channel) const;
    Status getValue(Handle channel, std::uint8_t parameter, void* buffer, std::uint32_t length) const;

private:
    PCANLibrary() = default;

    utility::SharedLibrary m_library;
    InitializeFn m_initialize = nullptr;
    InitializeFDFn m_initializeFD = nullptr;
    UninitializeFn m_uninitialize = nullptr;
    ReadFn m_read = nullptr;
    ReadFDFn m_readFD = nullptr;
    WriteFn m_write = nullptr;
    WriteFDFn m_writeFD = nullptr;
    GetStatusFn m_getStatus = nullptr;
    GetValueFn m_getValue = nullptr;
};

} // namespace gantrel::connectivity::peakcan
