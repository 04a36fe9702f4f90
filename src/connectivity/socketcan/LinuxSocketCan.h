#pragma once

#include "connectivity/CANIFMultiConfig.h"
#include "connectivity/CanConfig.h"
#include "connectivity/socketcan/CanChannel.h"
#include "utility/RepeatableCountDownLatch.h"
#include "utility/WorkerThread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace gantrel::connectivity::socketcan {

// A CAN interface on a Linux SocketCAN network interface (an adapter's canN or a virtual
// vcanN): one raw channel and one thread "LinuxSocketCan-<name>" that reads, sends queued
// frames with a minimum spacing and hands frames to the listeners.
class LinuxSocketCan : public CANIFMultiConfig
{
public:
    // One frame in the kernel's layout: a 16-byte can_frame or a 72-byte canfd_frame.
    struct RawFrame
    {
        std::array<std::uint8_t, 72> bytes{};
        std::uint8_t size = 0;
    };

    struct Timings
    {
        std::chrono::milliseconds idleWait{2};
        std::chrono::nanoseconds spacing{1'000'000};
        std::chrono::nanoseconds spacingFd{500'000};
    };

    // Opens an adapter's interface, setting it up first when it is down; a failure raises
    // CanSetUpError saying what failed (for a caller that shows it).
    static std::shared_ptr<LinuxSocketCan> open(const std::string& name, bool fdCapable);
    // The same, printing the failure on the console and giving nullptr instead.
    static std::shared_ptr<LinuxSocketCan> init(const std::string& name, bool fdCapable);
    // Creates or adopts a virtual interface for the configuration; CanSetUpError on failure.
    static std::shared_ptr<LinuxSocketCan> openVirtual(const std::string& name, std::optional<CanConfig> config);
    // The same, printing the failure on the console and giving nullptr instead.
    static std::shared_ptr<LinuxSocketCan> initVirtual(const std::string& name, std::optional<CanConfig> config);
    // The virtual interfaces vcan0..vcan9 that are up, with their configuration.
    static std::map<std::string, CanConfig> detectVirtualInterfaces();

    // How channels are opened (tests hand in socket pairs); nullptr restores the raw CAN socket.
    static void setChannelOpener(CanChannelOpener opener);
    static void setTimings(const Timings& timings);

    // Opens the channel and starts the thread; throws SocketCanError when the channel fails.
    LinuxSocketCan(const std::string& name, bool isVirtual, CanConfig config, bool fdCapable);
    ~LinuxSocketCan() override;

    bool writeImpl(const CANMessage& message) override;
    bool disconnect() override;
    bool reInitialize(CanConfig config) override;
    bool isConnected() const override;
    CANInterfaceType getCanType() const override;
    CanConfig getCurrentCanConfig() const override;
    bool supportsConfig(CanConfig config) const override;
    std::string toString() const override;

    const std::string& interfaceName() const { return m_name; }

    // Frame conversions in the kernel's layout (host byte order).
    static std::optional<RawFrame> toRawFrame(const CANMessage& message, CanConfig config);
    // The message of a received or sent raw frame; nullopt for error and remote frames and for
    // records that are no can_frame or canfd_frame.
    static std::optional<CANMessage> toMessage(const std::uint8_t* frame, std::size_t size);

private:
    void connect();
    void stopThread();
    void run(std::stop_token stop);
    void sendFrame(CanChannel& channel, const RawFrame& frame);

    const std::string m_name;
    const bool m_virtual;
    const bool m_fdCapable;
    std::atomic<CanConfig> m_config;
    // The configuration read from a virtual interface at set-up, so frames do not each run "ip".
    std::atomic<CanConfig> m_virtualConfig{CanConfig::NOT_DEFINED};
    Timings m_timings;

    std::mutex m_lifecycle; // connect, disconnect and reInitialize one at a time
    std::shared_ptr<CanChannel> m_channel;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_channelOpen{false};
    utility::RepeatableCountDownLatch<bool> m_wake;
    // Send queue: a ring that only allocates when it has to grow, never per frame.
    std::mutex m_queueMutex;
    std::vector<RawFrame> m_ring = std::vector<RawFrame>(64);
    std::size_t m_ringHead = 0;
    std::size_t m_ringCount = 0;
    std::chrono::steady_clock::time_point m_lastSend;
    utility::WorkerThread m_thread;
};

} // namespace gantrel::connectivity::socketcan
