#pragma once

#include "utility/SharedLibrary.h"

#include <memory>
#include <string>

namespace gantrel::connectivity::kvaser {

// The process-wide binding to Kvaser's CANlib, loaded at run time with dlopen. Only the calls
// the Kvaser adapter needs are bound, under our own declarations.
class Canlib
{
public:
    using CanHandle = int;
    using CanStatus = int;

    static constexpr CanStatus kOk = 0;
    static constexpr CanStatus kNoMessage = -2;
    static constexpr int kOpenCanFd = 0x0400;
    static constexpr long kBitrate500K = -2;
    static constexpr long kBitrate250K = -3;
    static constexpr long kFdBitrate1M80P = -1001;
    static constexpr long kFdBitrate2M80P = -1002;
    static constexpr unsigned kMsgRtr = 0x0001;
    static constexpr unsigned kMsgStd = 0x0002;
    static constexpr unsigned kMsgExt = 0x0004;
    static constexpr unsigned kMsgErrorFrame = 0x0020;
    static constexpr unsigned kStatBusOff = 0x00000002;

    // The library calls, as CANlib exports them.
    struct ICanlib
    {
        void (*initializeLibrary)() = nullptr;
        CanHandle (*openChannel)(int channel, int flags) = nullptr;
        CanStatus (*setBusParams)(CanHandle, long freq, unsigned tseg1, unsigned tseg2, unsigned sjw, unsigned noSamp,
                                  unsigned syncmode) = nullptr;
        CanStatus (*setBusParamsFd)(CanHandle, long freqBrs, unsigned tseg1, unsigned tseg2, unsigned sjw) = nullptr;
        CanStatus (*busOn)(CanHandle) = nullptr;
        CanStatus (*busOff)(CanHandle) = nullptr;
        CanStatus (*close)(CanHandle) = nullptr;
        CanStatus (*write)(CanHandle, long id, void* msg, unsigned dlc, unsigned flag) = nullptr;
        CanStatus (*read)(CanHandle, long* id, void* msg, unsigned* dlc, unsigned* flag, unsigned long* time) = nullptr;
        CanStatus (*readStatus)(CanHandle, unsigned long* flags) = nullptr;
    };

    ~Canlib() = default;
    Canlib(const Canlib&) = delete;
    Canlib& operator=(const Canlib&) = delete;

    // "libcanlib.so" on Linux and other systems, "canlib32.dll" on Windows.
    static std::string defaultFileName();

    // Loads and binds the library; throws CanlibException with the loader's message.
    static std::shared_ptr<Canlib> load(const std::string& fileName);

    // Makes the process-wide binding ready from the default name. A failure is printed on
    // the console and leaves the binding absent; it does not reach the caller.
    static std::shared_ptr<Canlib> loadNativeLibrary();
    // The binding, or nullptr while none could be made.
    static std::shared_ptr<Canlib> instance();
    // Tests: put a binding in place (or nullptr).
    static void setInstance(std::shared_ptr<Canlib> library);

    const ICanlib& api() const { return m_api; }

private:
    Canlib() = default;

    utility::SharedLibrary m_library;
    ICanlib m_api;
};

} // namespace gantrel::connectivity::kvaser
