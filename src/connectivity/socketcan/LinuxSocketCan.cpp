#include "connectivity/socketcan/LinuxSocketCan.h"

#include "connectivity/CanSetUpError.h"
#include "connectivity/ConsoleLine.h"

#include "connectivity/socketcan/NativeCanUtils.h"
#include "connectivity/socketcan/Platform.h"
#include "connectivity/socketcan/SocketCanError.h"
#include "utility/OutputConsole.h"

#include <QDebug>

#include <linux/can.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

namespace gantrel::connectivity::socketcan {

namespace {

using State = NativeCanUtils::InterfaceState;

struct Settings
{
    std::mutex mutex;
    CanChannelOpener opener;
    LinuxSocketCan::Timings timings;
};

Settings& settings()
{
    static Settings s;
    return s;
}

CanChannelOpener channelOpener()
{
    std::lock_guard lock(settings().mutex);
    if (settings().opener)
        return settings().opener;
    return [](const std::string& name, bool fd) { return CanChannel::openRaw(name, fd); };
}

void printWarning(const QString& text)
{
    if (!utility::OutputConsole::instance())
        utility::OutputConsole::init(std::make_shared<CANif::FallbackConsole>());
    if (auto console = utility::OutputConsole::instance())
        console->printWarning(text);
}

template <typename Frame>
void writeHeader(LinuxSocketCan::RawFrame& raw, std::uint32_t idWord, std::uint8_t length, std::uint8_t flags)
{
    Frame frame{};
    frame.can_id = idWord;
    frame.len = length;
    raw.size = sizeof(Frame);
    std::memcpy(raw.bytes.data(), &frame, 8);
    raw.bytes[5] = flags;
}

} // namespace

void LinuxSocketCan::setChannelOpener(CanChannelOpener opener)
{
    std::lock_guard lock(settings().mutex);
    settings().opener = std::move(opener);
}

void LinuxSocketCan::setTimings(const Timings& timings)
{
    std::lock_guard lock(settings().mutex);
    settings().timings = timings;
}

LinuxSocketCan::LinuxSocketCan(const std::string& name, bool isVirtual, CanConfig config, bool fdCapable)
    : m_name(name)
    , m_virtual(isVirtual)
    , m_fdCapable(fdCapable)
    , m_config(config)
    , m_lastSend(std::chrono::steady_clock::now())
{
    {
        std::lock_guard lock(settings().mutex);
        m_timings = settings().timings;
    }
    Platform::loadNativeLibrary();
    std::lock_guard lock(m_lifecycle);
    connect();
}

LinuxSocketCan::~LinuxSocketCan()
{
    disconnect();
}

// Callers hold m_lifecycle.
void LinuxSocketCan::connect()
{
    auto channel = std::shared_ptr<CanChannel>(channelOpener()(m_name, m_fdCapable));
    if (!channel || !channel->isOpen())
        throw SocketCanError("No channel for " + m_name);
    if (m_virtual)
        m_virtualConfig = NativeCanUtils::detectVirtualCanCurrentConfig(m_name);
    m_channel = channel;
    m_channelOpen = true;
    m_running = true;
    m_thread = utility::WorkerThread("LinuxSocketCan-" + m_name, [this, channel](std::stop_token stop) { run(stop); });
}

// Callers hold m_lifecycle. Ends the thread and waits for it, so that nothing closes a
// channel opened after this returns.
void LinuxSocketCan::stopThread()
{
    m_running = false;
    m_wake.release();
    if (m_thread.joinable() && m_thread.id() != std::this_thread::get_id()) {
        m_thread.requestStop();
        m_thread.join();
    }
}

void LinuxSocketCan::run(std::stop_token stop)
{
    const std::shared_ptr<CanChannel> channel = m_channel;
    std::array<std::uint8_t, sizeof(canfd_frame)> buffer{};
    const auto readOne = [&]() -> std::size_t {
        try {
            return channel->read(buffer.data(), buffer.size());
        } catch (const SocketCanError& e) {
            m_running = false;
            ConsoleLine::error() << QString::fromStdString(e.what());
            return 0;
        }
    };

    while (m_running && !stop.stop_requested()) {
        std::size_t received = readOne();
        while (m_running) {
            if (received > 0) {
                const std::uint32_t idWord = [&] {
                    std::uint32_t w;
                    std::memcpy(&w, buffer.data(), sizeof w);
                    return w;
                }();
                if (received >= 8 && (idWord & CAN_ERR_FLAG)) {
                    ConsoleLine::error() << "Received error frame on " << m_name << ": " << (idWord & CAN_EFF_MASK);
                } else if (auto message = toMessage(buffer.data(), received)) {
                    dispatch(*message);
                }
            } else {
                std::optional<RawFrame> next;
                {
                    std::lock_guard lock(m_queueMutex);
                    if (m_ringCount > 0) {
                        next = m_ring[m_ringHead];
                        m_ringHead = (m_ringHead + 1) % m_ring.size();
                        --m_ringCount;
                    }
                }
                if (!next)
                    break;
                const auto spacing = m_config.load() == CanConfig::FD ? m_timings.spacingFd : m_timings.spacing;
                const auto wait = spacing - (std::chrono::steady_clock::now() - m_lastSend);
                if (wait >= std::chrono::nanoseconds(1))
                    std::this_thread::sleep_for(wait);
                m_lastSend = std::chrono::steady_clock::now();
                sendFrame(*channel, *next);
                if (auto message = toMessage(next->bytes.data(), next->size))
                    dispatchOutgoing(*message);
            }
            received = readOne();
        }
        if (!m_running)
            break;
        m_wake.awaitResult(m_timings.idleWait);
    }
    m_running = false;
    m_channelOpen = false;
    channel->close();
    ConsoleLine::message() << "LinuxSocketCan thread for " << m_name << " stopped";
}

void LinuxSocketCan::sendFrame(CanChannel& channel, const RawFrame& frame)
{
    const int error = channel.write(frame.bytes.data(), frame.size);
    if (error == 0)
        return;
    const QString time = QString::number(CANMessage::currentTimeMillis());
    const QString name = QString::fromStdString(m_name);
    if (error == ENOBUFS) {
        printWarning("Time: " + time + ": Failed to write CAN message on channel " + name + ": no space in the buffer");
        return;
    }
    const QString text = "Time: " + time + ": SocketCAN " + name + " stopped: " + QString::fromUtf8(std::strerror(error));
    debugError(text);
    ConsoleLine::error() << text;
    m_running = false;
}

bool LinuxSocketCan::writeImpl(const CANMessage& message)
{
    if (!m_running || !m_channelOpen)
        return false;
    auto raw = toRawFrame(message, m_config.load());
    if (!raw)
        return false;
    if (raw->size == sizeof(canfd_frame) && !m_fdCapable)
        return false; // the channel carries classic frames only; the kernel would refuse it
    {
        std::lock_guard lock(m_queueMutex);
        if (m_ringCount == m_ring.size()) {
            std::vector<RawFrame> grown(m_ring.size() * 2);
            for (std::size_t i = 0; i < m_ringCount; ++i)
                grown[i] = m_ring[(m_ringHead + i) % m_ring.size()];
            m_ring = std::move(grown);
            m_ringHead = 0;
        }
        m_ring[(m_ringHead + m_ringCount) % m_ring.size()] = *raw;
        ++m_ringCount;
    }
    m_wake.release();
    return true;
}

bool LinuxSocketCan::disconnect()
{
    std::lock_guard lock(m_lifecycle);
    stopThread();
    if (m_channel) {
        m_channel->close();
        m_channel.reset();
    }
    m_channelOpen = false;
    return true;
}

bool LinuxSocketCan::reInitialize(CanConfig config)
{
    std::lock_guard lock(m_lifecycle);
    if (getCurrentCanConfig() == config)
        return true;
    stopThread();
    m_channelOpen = false;
    bool ready;
    if (m_virtual) {
        const auto state = NativeCanUtils::detectVirtualCanInterfaceState(m_name);
        ready = NativeCanUtils::initializeVirtualCanInterface(m_name, config, false, false, state == State::UP);
    } else {
        const auto state = NativeCanUtils::detectInterfaceState(m_name);
        ready = NativeCanUtils::initializeInterface(m_name, config, state == State::UP, m_fdCapable);
    }
    if (!ready)
        return false;
    m_config = config;
    try {
        connect();
    } catch (const std::exception& e) {
        ConsoleLine::error() << QString::fromStdString(e.what());
        return false;
    }
    return true;
}

bool LinuxSocketCan::isConnected() const
{
    return m_running && m_channelOpen;
}

CANInterfaceType LinuxSocketCan::getCanType() const
{
    return m_virtual ? CANInterfaceType::VIRTUAL_SOCKET_CAN : CANInterfaceType::SOCKET_CAN;
}

CanConfig LinuxSocketCan::getCurrentCanConfig() const
{
    return m_virtual ? m_virtualConfig.load() : m_config.load();
}

bool LinuxSocketCan::supportsConfig(CanConfig config) const
{
    switch (config) {
    case CanConfig::CLASSIC:
        return true;
    case CanConfig::FD:
        return m_fdCapable;
    case CanConfig::NOT_DEFINED:
        break;
    }
    return false;
}

std::string LinuxSocketCan::toString() const
{
    return m_name;
}

std::optional<LinuxSocketCan::RawFrame> LinuxSocketCan::toRawFrame(const CANMessage& message, CanConfig config)
{
    const auto data = message.getData();
    if (data.size() > CANFD_MAX_DLEN)
        return std::nullopt;
    const auto id = static_cast<std::uint32_t>(message.getId());
    // Identifiers above 11 bits travel as extended frames.
    const bool extended = message.isExtended() || id > CAN_SFF_MASK;
    const std::uint32_t idWord = extended ? ((id & CAN_EFF_MASK) | CAN_EFF_FLAG) : id;
    RawFrame raw;
    const auto length = static_cast<std::uint8_t>(data.size());
    if (data.size() <= CAN_MAX_DLEN) {
        writeHeader<can_frame>(raw, idWord, length, 0);
    } else {
        const std::uint8_t flags = config == CanConfig::FD ? (CANFD_BRS | CANFD_FDF) : 0;
        writeHeader<canfd_frame>(raw, idWord, length, flags);
    }
    std::memcpy(raw.bytes.data() + 8, data.data(), data.size());
    return raw;
}

std::optional<CANMessage> LinuxSocketCan::toMessage(const std::uint8_t* frame, std::size_t size)
{
    if (size != sizeof(can_frame) && size != sizeof(canfd_frame))
        return std::nullopt;
    std::uint32_t idWord;
    std::memcpy(&idWord, frame, sizeof idWord);
    if (idWord & (CAN_ERR_FLAG | CAN_RTR_FLAG))
        return std::nullopt;
    const std::size_t maxLength = size == sizeof(can_frame) ? CAN_MAX_DLEN : CANFD_MAX_DLEN;
    const std::size_t length = frame[4];
    if (length > maxLength)
        return std::nullopt;
    const std::uint32_t id = (idWord & CAN_EFF_FLAG) ? (idWord & CAN_EFF_MASK) : (idWord & CAN_SFF_MASK);
    return CANMessage(static_cast<std::int32_t>(id), std::span<const std::uint8_t>(frame + 8, length));
}

namespace {

// The console lines of a set-up failure, as the factories that return nothing print them.
void printSetUpError(const CanSetUpError& e)
{
    ConsoleLine::error() << e.summary();
    if (!e.detail().empty())
        ConsoleLine::error() << "  " << e.detail();
}

} // namespace

std::shared_ptr<LinuxSocketCan> LinuxSocketCan::open(const std::string& name, bool fdCapable)
{
    CanConfig config;
    switch (NativeCanUtils::detectInterfaceState(name)) {
    case State::DOWN:
        config = fdCapable ? CanConfig::FD : CanConfig::CLASSIC;
        if (!NativeCanUtils::initializeInterface(name, config, false, fdCapable))
            throw CanSetUpError(name, "Failed to initialize device " + name);
        break;
    case State::UP:
        config = NativeCanUtils::detectCurrentConfig(name);
        if (config == CanConfig::NOT_DEFINED)
            throw CanSetUpError(name, "Failed to detect current configuration of device " + name);
        break;
    default:
        throw CanSetUpError(name, "Device " + name + " not found");
    }
    try {
        return std::make_shared<LinuxSocketCan>(name, false, config, fdCapable);
    } catch (const std::exception& e) {
        throw CanSetUpError(name, "Failed to initialize device " + name, e.what());
    }
}

std::shared_ptr<LinuxSocketCan> LinuxSocketCan::init(const std::string& name, bool fdCapable)
{
    try {
        return open(name, fdCapable);
    } catch (const CanSetUpError& e) {
        printSetUpError(e);
        return nullptr;
    }
}

std::shared_ptr<LinuxSocketCan> LinuxSocketCan::openVirtual(const std::string& name, std::optional<CanConfig> config)
{
    if (!config || *config == CanConfig::NOT_DEFINED)
        throw CanSetUpError(name, "Need valid config to create an interface");
    const bool moduleLoaded = NativeCanUtils::isVirtualCanKernelModuleLoaded();
    const State state = moduleLoaded ? NativeCanUtils::detectVirtualCanInterfaceState(name) : State::UNKNOWN;
    bool ready = true;
    if (!moduleLoaded)
        ready = NativeCanUtils::initializeVirtualCanInterface(name, *config, true, true, false);
    else if (state == State::VCAN_NOT_PRESENT)
        ready = NativeCanUtils::initializeVirtualCanInterface(name, *config, false, true, false);
    else if (state == State::DOWN)
        ready = NativeCanUtils::initializeVirtualCanInterface(name, *config, false, false, false);
    else if (state == State::UNKNOWN)
        ready = NativeCanUtils::initializeVirtualCanInterface(name, *config, false, false, true);
    if (!ready)
        throw CanSetUpError(name, "Failed to initialize device " + name, NativeCanUtils::lastSetUpFailure());
    try {
        return std::make_shared<LinuxSocketCan>(name, true, *config, true);
    } catch (const std::exception& e) {
        throw CanSetUpError(name, "Failed to initialize device " + name, e.what());
    }
}

std::shared_ptr<LinuxSocketCan> LinuxSocketCan::initVirtual(const std::string& name, std::optional<CanConfig> config)
{
    try {
        return openVirtual(name, config);
    } catch (const CanSetUpError& e) {
        printSetUpError(e);
        return nullptr;
    }
}

std::map<std::string, CanConfig> LinuxSocketCan::detectVirtualInterfaces()
{
    std::map<std::string, CanConfig> found;
    // Runs at every scan, also on machines without CAN support: an unreadable module list says
    // only that there is nothing to find, and is reported where an interface is set up.
    if (!NativeCanUtils::isVirtualCanKernelModuleLoaded(false))
        return found;
    for (int i = 0; i <= 9; ++i) {
        const std::string name = "vcan" + std::to_string(i);
        if (NativeCanUtils::detectVirtualCanInterfaceState(name) != State::UP)
            continue;
        const CanConfig config = NativeCanUtils::detectVirtualCanCurrentConfig(name);
        if (config != CanConfig::NOT_DEFINED)
            found.emplace(name, config);
    }
    return found;
}

} // namespace gantrel::connectivity::socketcan
