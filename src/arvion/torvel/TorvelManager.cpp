#include "arvion/torvel/TorvelManager.h"

#include "arvion/torvel/Torvel.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/HidDevice.h"
#include "connectivity/USBDeviceType.h"
#include "utility/OutputConsole.h"

namespace gantrel::arvion::torvel {

namespace {

using connectivity::HidDevice;
using connectivity::USBDeviceType;

struct Holder
{
    std::mutex mutex;
    std::shared_ptr<TorvelManager> instance;
};

Holder& holder()
{
    static Holder h;
    return h;
}

// The log line of the manager (the console's debug channel).
void log(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->debugMessage(text);
}

void show(const QString& text)
{
    utility::OutputConsole::message(text);
}

bool samePath(const std::shared_ptr<HidDevice>& a, const std::shared_ptr<HidDevice>& b)
{
    return a && b && a->getPath() == b->getPath();
}

} // namespace

std::shared_ptr<TorvelManager> TorvelManager::processInstance()
{
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    if (!h.instance) {
        auto manager = std::make_shared<TorvelManager>();
        manager->create();
        manager->attach(connectivity::DeviceManager::getInstance(), true);
        h.instance = std::move(manager);
    }
    return h.instance;
}

TorvelManager::TorvelManager() = default;

TorvelManager::~TorvelManager()
{
    detach();
}

TorvelManager& TorvelManager::getInstance()
{
    // The holder keeps the manager to the end of the process unless a test replaces it.
    return *processInstance();
}

void TorvelManager::setInstanceForTesting(std::shared_ptr<TorvelManager> manager)
{
    std::shared_ptr<TorvelManager> previous;
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    previous = std::exchange(h.instance, std::move(manager));
}

std::shared_ptr<Torvel> TorvelManager::getTorvel()
{
    return processInstance()->firstTorvel();
}

void TorvelManager::attach(connectivity::DeviceManager& scanner)
{
    attach(scanner, false);
}

void TorvelManager::attach(connectivity::DeviceManager& scanner, bool processScanner)
{
    detach();
    {
        std::lock_guard lock(m_mutex);
        m_scanner = &scanner;
        m_processScanner = processScanner;
    }
    scanner.addHidDeviceConsumer(this, {USBDeviceType::BRENNA_TORVEL, USBDeviceType::BRENNA_TORVEL_BL});
}

void TorvelManager::detach()
{
    connectivity::DeviceManager* scanner = nullptr;
    bool processScanner = false;
    {
        std::lock_guard lock(m_mutex);
        scanner = std::exchange(m_scanner, nullptr);
        processScanner = std::exchange(m_processScanner, false);
    }
    // The process's scanner may be gone already (process end, or replaced by a test): then it
    // holds no lists any more.
    if (scanner && (!processScanner || scanner == connectivity::DeviceManager::instanceIfExists()))
        scanner->removeConsumer(this);
}

std::shared_ptr<const TorvelManager::ModelList> TorvelManager::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_models;
}

std::vector<std::shared_ptr<Torvel>> TorvelManager::models() const
{
    return *snapshot();
}

std::shared_ptr<Torvel> TorvelManager::create()
{
    return create(Torvel::Timings{}, usb::USBCommunicator::Timings{});
}

std::shared_ptr<Torvel> TorvelManager::create(const Torvel::Timings& timings,
                                              const usb::USBCommunicator::Timings& linkTimings)
{
    auto torvel = std::make_shared<Torvel>(timings, linkTimings);
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<ModelList>(*m_models);
    next->push_back(torvel);
    m_models = std::move(next);
    return torvel;
}

std::shared_ptr<Torvel> TorvelManager::firstTorvel()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_models->empty())
            return m_models->front();
    }
    auto torvel = std::make_shared<Torvel>();
    std::lock_guard lock(m_mutex);
    if (!m_models->empty())
        return m_models->front(); // another thread made the first one meanwhile
    auto next = std::make_shared<ModelList>(*m_models);
    next->push_back(torvel);
    m_models = std::move(next);
    return torvel;
}

void TorvelManager::handleDiscovered(const std::shared_ptr<HidDevice>& device)
{
    if (!device)
        return;
    const QString detected = QString::fromStdString(device->info().product) + QStringLiteral(" DETECTED");
    log(detected);
    switch (device->getProductId()) {
    case kBootloaderProductId:
        show(detected);
        discoverBootloader(device);
        break;
    case kApplicationProductId:
        discoverApplication(device, detected);
        break;
    default:
        break;
    }
}

void TorvelManager::discoverBootloader(const std::shared_ptr<HidDevice>& device)
{
    const auto models = snapshot();
    for (const auto& torvel : *models) {
        auto& status = torvel->getStatus();
        if (status.isBrainUSBConnected() || status.isBootloaderUSBConnected())
            continue;
        const bool opened = torvel->getBootloaderHidModel().deviceConnect(device);
        status.setBootloaderUSBConnected(opened);
        return;
    }
}

void TorvelManager::discoverApplication(const std::shared_ptr<HidDevice>& device, const QString& detected)
{
    const auto models = snapshot();
    for (const auto& torvel : *models) {
        auto& brain = torvel->getBrainHidModel();
        const auto attached = brain.device();
        if (samePath(attached, device)) {
            // Plugged again before its loss was seen: the old link ends, the device is taken anew.
            torvel->stopUSBCommunication();
            brain.deviceDisconnect();
        } else if (attached && attached->isOpen()) {
            continue; // this model is connected to another unit
        }
        show(detected);
        if (!torvel->startUSBCommunication(device))
            continue;
        torvel->initParameters();
        torvel->readTorvelData();
        const double version = Torvel::parseProductForVersion(QString::fromStdString(device->info().product));
        torvel->getBootloaderHidModel().deviceDisconnect();
        auto& status = torvel->getStatus();
        status.setBootloaderUSBConnected(false);
        status.setBrainUSBConnected(true, version);
        return;
    }
}

void TorvelManager::handleLost(const std::shared_ptr<HidDevice>& device)
{
    if (!device)
        return;
    const auto models = snapshot();
    switch (device->getProductId()) {
    case kBootloaderProductId:
        for (const auto& torvel : *models) {
            auto& bootloader = torvel->getBootloaderHidModel();
            if (!samePath(bootloader.device(), device))
                continue;
            bootloader.deviceDisconnect();
            torvel->getStatus().setBootloaderUSBConnected(false);
            return;
        }
        break;
    case kApplicationProductId:
        for (const auto& torvel : *models) {
            auto& brain = torvel->getBrainHidModel();
            if (!samePath(brain.device(), device))
                continue;
            auto& status = torvel->getStatus();
            status.setBrainUSBConnected(false, 0.0);
            if (!status.isBootloaderUSBConnected())
                torvel->stopUSBCommunication();
            brain.deviceDisconnect();
            return;
        }
        break;
    default:
        break;
    }
}

} // namespace gantrel::arvion::torvel
