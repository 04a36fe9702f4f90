#include "connectivity/peakcan/Peak.h"

#include "connectivity/CanSetUpError.h"
#include "connectivity/ConsoleLine.h"

#include "connectivity/peakcan/PeakClassic.h"
#include "connectivity/peakcan/PeakError.h"
#include "connectivity/peakcan/PeakFD.h"

#include <QString>

#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace gantrel::connectivity::peakcan {

namespace {

struct Settings
{
    std::mutex mutex;
    Peak::Timings timings;
};

Settings& settings()
{
    static Settings s;
    return s;
}

std::shared_ptr<PCANLibrary> library()
{
    return PCANLibrary::instance();
}

} // namespace

void Peak::setTimings(const Timings& timings)
{
    std::lock_guard lock(settings().mutex);
    settings().timings = timings;
}

Peak::Peak(std::shared_ptr<PCANLibrary> library, PCANLibrary::Handle channel, CanConfig config)
    : m_library(std::move(library)), m_channel(channel), m_config(config)
{
    std::lock_guard lock(settings().mutex);
    m_timings = settings().timings;
}

Peak::~Peak()
{
    stopWorker();
}

Peak::Parameter Peak::readParameter(PCANLibrary::Handle channel, std::uint8_t parameter)
{
    try {
        const auto lib = library();
        std::uint32_t value = 0;
        const auto status = lib->getValue(channel, parameter, &value, sizeof value);
        return status == PCANLibrary::kOk ? Parameter{status, value} : Parameter{status, 0};
    } catch (const std::exception&) {
        return {};
    }
}

std::map<PCANLibrary::Handle, bool> Peak::scanForDevices()
{
    try {
        library();
    } catch (const std::exception& e) {
        ConsoleLine::error() << e.what();
        return {};
    }
#if defined(__APPLE__)
    return scanForDevicesMac();
#else
    return scanForDevicesWindows();
#endif
}

std::map<PCANLibrary::Handle, bool> Peak::scanForDevicesMac()
{
    std::map<PCANLibrary::Handle, bool> found;
    for (const auto handle : peakHandles) {
        auto condition = readParameter(handle, PCANLibrary::kParamChannelCondition);
        if (condition.status != PCANLibrary::kOk)
            condition = readParameter(handle, PCANLibrary::kParamChannelCondition);
        if (condition.status != PCANLibrary::kOk)
            continue;
        if (condition.value < 1 || condition.value > 3)
            continue;
        const auto features = readParameter(handle, PCANLibrary::kParamChannelFeatures);
        if (features.status == PCANLibrary::kOk)
            found[handle] = (features.value & 1u) != 0;
    }
    return found;
}

std::map<PCANLibrary::Handle, bool> Peak::scanForDevicesWindows()
{
    std::map<PCANLibrary::Handle, bool> found;
    const auto count = readParameter(PCANLibrary::kNoneBus, PCANLibrary::kParamAttachedChannelsCount);
    if (count.status != PCANLibrary::kOk || count.value < 1 || count.value > 256)
        return found;
    std::vector<CANChannelInformation> channels(count.value);
    try {
        const auto status =
            library()->getValue(PCANLibrary::kNoneBus, PCANLibrary::kParamAttachedChannels, channels.data(),
                                static_cast<std::uint32_t>(channels.size() * sizeof(CANChannelInformation)));
        if (status != PCANLibrary::kOk)
            return found;
    } catch (const std::exception&) {
        return found;
    }
    // Available (1), occupied (2) or both count as attached; FD from the features' bit 0.
    for (const auto& info : channels) {
        if ((info.channel_condition & 3u) != 0)
            found[info.channel_handle] = (info.device_features & 1u) != 0;
    }
    return found;
}

std::shared_ptr<Peak> Peak::init(PCANLibrary::Handle channel, bool fd)
{
    std::shared_ptr<PCANLibrary> lib;
    try {
        lib = library();
    } catch (const std::exception& e) {
        ConsoleLine::error() << e.what();
        return nullptr;
    }
    if (fd)
        return std::make_shared<PeakFD>(lib, channel);
    return std::make_shared<PeakClassic>(lib, channel);
}

std::shared_ptr<Peak> Peak::setUp(PCANLibrary::Handle channel, bool fd)
{
    const std::string name = QString("PCAN channel 0x%1").arg(channel, 0, 16).toStdString();
    std::shared_ptr<PCANLibrary> lib;
    try {
        lib = library();
    } catch (const std::exception& e) {
        throw CanSetUpError(name, name + " cannot be opened", e.what());
    }
    std::shared_ptr<Peak> peak;
    if (fd)
        peak = std::make_shared<PeakFD>(lib, channel);
    else
        peak = std::make_shared<PeakClassic>(lib, channel);
    if (!peak->isConnected())
        throw CanSetUpError(name, name + " cannot be opened",
                            QString("status 0x%1").arg(peak->m_openFailure.load(), 0, 16).toStdString());
    return peak;
}

bool Peak::reInitialize(CanConfig config)
{
    if (config == m_config && m_connected)
        return true;
    return initialize(config);
}

bool Peak::disconnect()
{
    m_connected = false;
    wakeLatch().release();
    stopWorker();
    bool ok = true;
    if (m_open.exchange(false))
        ok = m_library->uninitialize(m_channel) == PCANLibrary::kOk;
    return ok;
}

bool Peak::opened(PCANLibrary::Status status, CanConfig config)
{
    if (status != PCANLibrary::kOk) {
        m_openFailure = status;
        debugError(QString("PCAN channel 0x%1 cannot be opened: status 0x%2").arg(m_channel, 0, 16).arg(status, 0, 16));
        return false;
    }
    m_open = true;
    m_config = config;
    m_connected = true;
    startWorker();
    return true;
}

void Peak::startWorker()
{
    m_worker = utility::WorkerThread(QString("PCAN-0x%1").arg(m_channel, 0, 16).toStdString(),
                                     [this](std::stop_token stop) {
                                         while (m_connected && !stop.stop_requested()) {
                                             serviceChannel();
                                             wakeLatch().awaitResult(m_timings.poll);
                                         }
                                     });
}

void Peak::stopWorker()
{
    if (m_worker.joinable() && m_worker.id() != std::this_thread::get_id()) {
        m_worker.requestStop();
        m_worker.join();
    }
}

} // namespace gantrel::connectivity::peakcan
