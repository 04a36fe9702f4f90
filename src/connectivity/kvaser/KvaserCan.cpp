#include "connectivity/kvaser/KvaserCan.h"

#include "connectivity/CanSetUpError.h"
#include "connectivity/ConsoleLine.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <thread>

namespace gantrel::connectivity::kvaser {

namespace {

struct Settings
{
    std::mutex mutex;
    KvaserCan::Timings timings;
};

Settings& settings()
{
    static Settings s;
    return s;
}

} // namespace

void KvaserCan::setTimings(const Timings& timings)
{
    std::lock_guard lock(settings().mutex);
    settings().timings = timings;
}

std::shared_ptr<KvaserCan> KvaserCan::setUp(int channel, CanConfig config, bool fd)
{
    const std::string name = "Kvaser channel " + std::to_string(channel + 1);
    const auto library = Canlib::instance() ? Canlib::instance() : Canlib::loadNativeLibrary();
    if (!library)
        throw CanSetUpError(name, name + " cannot be opened", "CANlib is not available");
    if (config == CanConfig::NOT_DEFINED || (config == CanConfig::FD && !fd))
        throw CanSetUpError(name, name + " cannot run on " + std::string(connectivity::toString(config)));
    const auto& api = library->api();
    const Canlib::CanHandle handle = api.openChannel(channel, fd ? Canlib::kOpenCanFd : 0);
    if (handle < 0)
        throw CanSetUpError(name, name + " cannot be opened", "status " + std::to_string(handle));
    const bool fdBus = config == CanConfig::FD;
    Canlib::CanStatus status = api.setBusParams(handle, fdBus ? Canlib::kBitrate500K : Canlib::kBitrate250K, 0, 0, 0, 0,
                                                0);
    if (status == Canlib::kOk && fd)
        status = api.setBusParamsFd(handle, fdBus ? Canlib::kFdBitrate2M80P : Canlib::kFdBitrate1M80P, 0, 0, 0);
    if (status == Canlib::kOk)
        status = api.busOn(handle);
    if (status != Canlib::kOk) {
        api.close(handle);
        throw CanSetUpError(name, name + " cannot go on the bus", "status " + std::to_string(status));
    }
    return std::make_shared<KvaserCan>(library, channel, handle, config, fd);
}

std::shared_ptr<KvaserCan> KvaserCan::open(int channel, CanConfig config, bool fd)
{
    try {
        return setUp(channel, config, fd);
    } catch (const CanSetUpError& e) {
        ConsoleLine::error() << e.what();
        return nullptr;
    }
}

KvaserCan::KvaserCan(std::shared_ptr<Canlib> library, int channel, Canlib::CanHandle handle, CanConfig config, bool fd)
    : m_library(std::move(library)), m_channel(channel), m_handle(handle), m_config(config), m_fd(fd)
{
    {
        std::lock_guard lock(settings().mutex);
        m_timings = settings().timings;
    }
    m_worker = utility::WorkerThread(toString(), [this](std::stop_token stop) { run(stop); });
}

KvaserCan::~KvaserCan()
{
    disconnect();
}

std::string KvaserCan::toString() const
{
    return "KvaserCan" + std::to_string(m_channel + 1);
}

bool KvaserCan::supportsConfig(CanConfig config) const
{
    if (config == CanConfig::CLASSIC)
        return true;
    return m_fd && config != CanConfig::NOT_DEFINED;
}

std::optional<CANMessage> KvaserCan::fromRecord(long id, const std::uint8_t (&data)[64], unsigned length,
                                                unsigned flags, bool fd)
{
    if (flags & (Canlib::kMsgRtr | Canlib::kMsgErrorFrame))
        return std::nullopt;
    const std::size_t n = std::min<std::size_t>(length, fd ? 64 : 8);
    return CANMessage(static_cast<std::int32_t>(id & 0x1FFFFFFF), std::span<const std::uint8_t>(data, n));
}

std::optional<Message> KvaserCan::toMessage(const CANMessage& message)
{
    const auto data = message.getData();
    if (data.size() > 8)
        return std::nullopt;
    Message m;
    m.id = static_cast<std::uint32_t>(message.getId());
    std::copy(data.begin(), data.end(), m.data.begin());
    m.length = static_cast<std::uint32_t>(data.size());
    return m;
}

bool KvaserCan::writeImpl(const CANMessage& message)
{
    if (!m_running)
        return false;
    auto queued = toMessage(message);
    if (!queued)
        return false;
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(*queued);
    }
    m_wake.release();
    return true;
}

void KvaserCan::run(std::stop_token stop)
{
    while (m_running && !stop.stop_requested()) {
        if (!serviceChannel()) {
            m_running = false;
            break;
        }
        m_wake.awaitResult(m_timings.poll);
    }
    if (!m_closed.exchange(true)) {
        m_library->api().busOff(m_handle);
        m_library->api().close(m_handle);
    }
}

// One round of traffic; false when a library call failed and the channel must stop.
bool KvaserCan::serviceChannel()
{
    const auto& api = m_library->api();
    for (;;) {
        Message message;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty())
                break;
            message = m_queue.front();
            m_queue.pop_front();
        }
        const bool extended = message.id > 0x7FF;
        const Canlib::CanStatus status = api.write(m_handle, static_cast<long>(message.id), message.data.data(),
                                                   message.length, extended ? Canlib::kMsgExt : Canlib::kMsgStd);
        if (status != Canlib::kOk) {
            debugError(QString::fromStdString(toString() + ": write failed, status " + std::to_string(status)));
            return false;
        }
        dispatchOutgoing(CANMessage(static_cast<std::int32_t>(message.id),
                                    std::span<const std::uint8_t>(message.data.data(), message.length)));
    }
    for (;;) {
        long id = 0;
        std::uint8_t data[64] = {};
        unsigned length = 0;
        unsigned flags = 0;
        unsigned long time = 0;
        const Canlib::CanStatus status = api.read(m_handle, &id, data, &length, &flags, &time);
        if (status == Canlib::kNoMessage)
            break;
        if (status != Canlib::kOk) {
            debugError(QString::fromStdString(toString() + ": read failed, status " + std::to_string(status)));
            return false;
        }
        if (auto received = fromRecord(id, data, length, flags, m_fd))
            dispatch(*received);
    }
    unsigned long busStatus = 0;
    const Canlib::CanStatus status = api.readStatus(m_handle, &busStatus);
    if (status != Canlib::kOk) {
        debugError(QString::fromStdString(toString() + ": status query failed, status " + std::to_string(status)));
        return false;
    }
    return true;
}

bool KvaserCan::disconnect()
{
    m_running = false;
    m_wake.release();
    if (m_worker.joinable() && m_worker.id() != std::this_thread::get_id()) {
        m_worker.requestStop();
        m_worker.join();
    }
    if (m_closed.exchange(true))
        return true;
    const auto& api = m_library->api();
    api.busOff(m_handle);
    return api.close(m_handle) == Canlib::kOk;
}

} // namespace gantrel::connectivity::kvaser
