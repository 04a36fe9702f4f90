#pragma once

#include "connectivity/CANIFMultiConfig.h"
#include "connectivity/peakcan/PCANLibrary.h"
#include "utility/RepeatableCountDownLatch.h"
#include "utility/WorkerThread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace gantrel::connectivity::peakcan {

// A CAN interface on one PCAN-Basic channel (used where the system does not offer PEAK
// adapters as SocketCAN interfaces). Writers queue frames; one worker per open channel moves
// them to the library and hands received frames to the listeners.
class Peak : public CANIFMultiConfig
{
public:
    struct Parameter
    {
        PCANLibrary::Status status = 0;
        std::uint32_t value = 0;
    };

    struct Timings
    {
        std::chrono::milliseconds poll{1}; // the worker looks at the library at least this often
    };

    // PCAN-Basic handles of USB channels 1 to 8, in search order.
    static constexpr std::array<PCANLibrary::Handle, 8> peakHandles = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58};

    // Status and value of a 32-bit channel parameter; both 0 when the call fails (also when
    // the library is missing).
    static Parameter readParameter(PCANLibrary::Handle channel, std::uint8_t parameter);
    // The attached channels, handle -> CAN FD capable, ordered by handle.
    static std::map<PCANLibrary::Handle, bool> scanForDevices();
    static std::map<PCANLibrary::Handle, bool> scanForDevicesMac();
    static std::map<PCANLibrary::Handle, bool> scanForDevicesWindows();
    // A PeakFD for an FD channel, else a PeakClassic; ask isConnected() whether it opened.
    // nullptr when the library is not available.
    static std::shared_ptr<Peak> init(PCANLibrary::Handle channel, bool fd);
    // As init, but an open channel or a CanSetUpError saying what failed (the library missing,
    // the channel refusing to open with the library's status), for a caller that shows it.
    static std::shared_ptr<Peak> setUp(PCANLibrary::Handle channel, bool fd);

    static void setTimings(const Timings& timings);

    ~Peak() override;

    bool reInitialize(CanConfig config) override;
    bool disconnect() override;
    bool isConnected() const override { return m_connected; }
    CANInterfaceType getCanType() const override { return CANInterfaceType::PEAK; }
    CanConfig getCurrentCanConfig() const override { return m_config; }

    PCANLibrary::Handle channel() const { return m_channel; }
    // Opens the channel for the configuration; false for a configuration the class does not serve.
    virtual bool initialize(CanConfig config) = 0;

protected:
    Peak(std::shared_ptr<PCANLibrary> library, PCANLibrary::Handle channel, CanConfig config);

    // Writes the queued records and reads what the library received; false on a failure that
    // should stop the worker.
    virtual void serviceChannel() = 0;
    virtual utility::RepeatableCountDownLatch<bool>& wakeLatch() const = 0;
    void startWorker();
    void stopWorker();
    // Common end of initialize(): the channel opened with status; sets state and starts the worker.
    bool opened(PCANLibrary::Status status, CanConfig config);

    const std::shared_ptr<PCANLibrary> m_library;
    const PCANLibrary::Handle m_channel;
    std::atomic<CanConfig> m_config;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_open{false};
    // Status of the latest failed open; 0 while none failed.
    std::atomic<PCANLibrary::Status> m_openFailure{0};
    Timings m_timings;

private:
    utility::WorkerThread m_worker;
};

} // namespace gantrel::connectivity::peakcan
