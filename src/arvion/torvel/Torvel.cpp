#include "arvion/torvel/Torvel.h"

#include "arvion/ArvionModule.h"
#include "arvion/firmwareupdate/USBFirmwareUpdater.h"
#include "utility/InterruptedError.h"
#include "utility/OutputConsole.h"
#include "utility/PropertyChangeListener.h"
#include "utility/ThisThread.h"

#include <QRegularExpression>

#include <algorithm>

#include <stop_token>

namespace gantrel::arvion::torvel {

namespace {

std::future<bool> ready(bool value)
{
    std::promise<bool> p;
    p.set_value(value);
    return p.get_future();
}

} // namespace

// ---- Status -----------------------------------------------------------------------------

bool Torvel::Status::isBrainUSBConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_brainUSBConnected;
}

bool Torvel::Status::isBootloaderUSBConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_bootloaderUSBConnected;
}

void Torvel::Status::setBrainUSBConnected(bool connected, double softwareVersion)
{
    {
        std::lock_guard lock(m_mutex);
        m_brainUSBConnected = connected;
        m_softwareVersion.store(softwareVersion);
    }
    fireChanged();
}

void Torvel::Status::setBootloaderUSBConnected(bool connected)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = m_bootloaderUSBConnected != connected;
        m_bootloaderUSBConnected = connected;
    }
    if (connected)
        m_bootloaderShown.notify_all();
    // A unit left waiting in its bootloader is shown as such: the pages hear the change.
    if (changed)
        fireChanged();
}

bool Torvel::Status::waitForBootloader(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    const std::stop_token token = utility::ThisThread::stopToken();
    m_bootloaderShown.wait_for(lock, token, limit, [this] { return m_bootloaderUSBConnected; });
    return m_bootloaderUSBConnected;
}

// ---- Torvel -----------------------------------------------------------------------------

Torvel::Torvel() : Torvel(Timings{}, usb::USBCommunicator::Timings{}) {}

Torvel::Torvel(Timings timings, usb::USBCommunicator::Timings linkTimings) : m_timings(timings)
{
    m_communicator = std::make_unique<usb::USBCommunicator>(*this, linkTimings);
    m_brainHid.setReportLength(kReportLength);
    m_brainHid.setReadTimeout(kReadTimeoutMs);
    m_bootloaderHid.setReportLength(kReportLength);
    m_bootloaderHid.setReadTimeout(kReadTimeoutMs);
    // The model's own "changed" follows its status (the shell's indicator listens here).
    m_statusForward =
        utility::PropertyChangeListener::fromFunction([this](const utility::PropertyChangeEvent&) { fireChanged(); });
    m_status.addPropertyChangeListener(m_statusForward);
}

Torvel::~Torvel()
{
    m_status.removePropertyChangeListener(m_statusForward.get());
    {
        std::lock_guard lock(m_uploadMutex);
        m_firmwareUpload = utility::WorkerThread(); // asks a running upload to stop, joins it
    }
    m_communicator.reset();
    m_brainHid.deviceDisconnect();
    m_bootloaderHid.deviceDisconnect();
}

std::optional<QString> Torvel::softwareVersion() const
{
    const auto version = m_systemInfo.snapshot().torvelSoftwareVersion;
    if (!version)
        return std::nullopt;
    return QString::number(*version, 'f', 2);
}

void Torvel::announce(const QString& text) const
{
    utility::OutputConsole::message(text);
}

std::future<bool> Torvel::queue(std::initializer_list<std::uint8_t> frame)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(frame.size()));
    for (const std::uint8_t b : frame)
        bytes.append(static_cast<char>(b));
    return m_communicator->updateSendQueue(bytes);
}

bool Torvel::startUSBCommunication(std::shared_ptr<connectivity::HidDevice> device)
{
    if (!m_brainHid.deviceConnect(std::move(device)))
        return false;
    m_communicator->init();
    return true;
}

void Torvel::stopUSBCommunication()
{
    m_communicator->stopThread();
}

void Torvel::initParameters()
{
    m_torvelProduction.reset();
    m_bottomBracketProduction.reset();
    m_remoteProduction.reset();
    m_v12Production.reset();
    m_v12LightInfo.reset();
    m_torvelOEM.reset();
    m_bottomBracketOEM.reset();
    m_remoteOEM.reset();
    m_configuration.reset();
    m_extraConfiguration.init();
    m_ridingBehaviour.update({});
    m_liveData.init();
    m_commandData.reset();
    m_systemInfo.reset();
    m_torvelUsage.reset();
    m_bottomBracketUsage.reset();
    m_faultMemory.reset();
    m_logMemory.reset();
    m_diagnosis.reset();
    m_bmsErrorMemory.reset();
    m_remoteLight.reset();
    m_bootloaderFactory.reset();
}

// ---- reads --------------------------------------------------------------------------------

std::future<bool> Torvel::readSystemInfoData()
{
    announce(QStringLiteral("Read system info data"));
    return queue({6, 1});
}

void Torvel::readTorvelProductionData()
{
    announce(QStringLiteral("Read Torvel production data"));
    (void)queue({1, 2});
}

void Torvel::readBottomBracketProductionData()
{
    announce(QStringLiteral("Read Bottom Bracket production data"));
    (void)queue({1, 4});
}

void Torvel::readRemoteProductionData()
{
    announce(QStringLiteral("Read Remote production data"));
    (void)queue({1, 6});
}

void Torvel::readV12ConnectorBoxProductionData()
{
    announce(QStringLiteral("Read 12V Connector Box production data"));
    (void)queue({1, 8});
}

void Torvel::readTorvelOEMData()
{
    announce(QStringLiteral("Read Torvel OEM data"));
    (void)queue({2, 2});
}

void Torvel::readBottomBracketOEMData()
{
    announce(QStringLiteral("Read Bottom Bracket OEM data"));
    (void)queue({2, 4});
}

void Torvel::readRemoteOEMData()
{
    announce(QStringLiteral("Read Remote OEM data"));
    (void)queue({2, 6});
}

void Torvel::readConfigurationData()
{
    announce(QStringLiteral("Read Torvel Configuration"));
    (void)queue({3, 2});
}

void Torvel::readRidingBehaviourData()
{
    announce(QStringLiteral("Read Riding Behaviour Configuration"));
    (void)queue({3, 6});
}

void Torvel::readTorvelUsageData()
{
    announce(QStringLiteral("Read Torvel usage data"));
    (void)queue({6, 2});
}

void Torvel::readBottomBracketUsageData()
{
    announce(QStringLiteral("Read Bottom Bracket usage data"));
    (void)queue({6, 4});
}

void Torvel::readV12ConnectorBoxLightInfo()
{
    announce(QStringLiteral("Read 12V Connector Box light info"));
    (void)queue({6, 6});
}

void Torvel::readDiagnosisData()
{
    (void)queue({7, 8});
    announce(QStringLiteral("Read diagnosis data"));
    announce(QStringLiteral("Ongoing diagnosis test ..."));
}

void Torvel::readTorvelData()
{
    (void)readSystemInfoData();
    readTorvelProductionData();
    readTorvelOEMData();
    readTorvelUsageData();
    readBottomBracketOEMData();
    readRemoteOEMData();
    readBottomBracketProductionData();
    readBottomBracketUsageData();
    readConfigurationData();
    readRemoteProductionData();
    readV12ConnectorBoxProductionData();
    readRidingBehaviourData();
    readV12ConnectorBoxLightInfo();
}

std::future<bool> Torvel::readNumberOfFaults()
{
    if (m_status.getSoftwareVersion() >= kFaultCountVersion) {
        announce(QStringLiteral("Read faults count"));
        return queue({7, 10});
    }
    announce(QStringLiteral("Read faults count is not supported with this firmware version"));
    return ready(false);
}

void Torvel::readFaultMemory()
{
    bool answered = false;
    try {
        answered = readNumberOfFaults().get();
    } catch (const std::exception&) {
        answered = false;
    }
    if (answered && m_faultMemory.getNumberOfFaults() == 0) {
        announce(QStringLiteral("Fault memory is empty"));
        m_faultMemory.clearFaults();
        return;
    }
    m_faultMemory.reset();
    announce(QStringLiteral("Read fault memory"));
    (void)queue({7, 1});
}

void Torvel::read_bms_error_memory()
{
    announce(QStringLiteral("Read BMS error memory"));
    m_bmsErrorMemory.clear();
    (void)queue({7, 9});
}

// ---- live data and commands ----------------------------------------------------------------

std::future<bool> Torvel::startLiveData(const QString& requester, LiveDataLine line)
{
    if (line == LiveDataLine::DEBUG)
        utility::OutputConsole::debug(QStringLiteral("Start live data"));
    else
        announce(QStringLiteral("Start live data"));
    return m_communicator->startLiveData(requester);
}

void Torvel::stopLiveData(const QString& requester, LiveDataLine line)
{
    m_communicator->stopLiveData(requester);
    if (line == LiveDataLine::DEBUG)
        utility::OutputConsole::debug(QStringLiteral("Stop live data"));
    else
        announce(QStringLiteral("Stop live data"));
}

void Torvel::restartTorvelUSB(bool direct)
{
    announce(QStringLiteral("Restart Torvel"));
    m_communicator->usbRestartTorvel(direct);
}

void Torvel::startUserCalibrationProcess()
{
    announce(QStringLiteral("Start User Calibration Process"));
    (void)queue({5, 16});
}

void Torvel::cancelUserCalibrationProcess()
{
    announce(QStringLiteral("Cancel User Calibration Process"));
    (void)queue({5, 17});
}

void Torvel::sendHandFreeConfirmationUserCalibrationProcess()
{
    announce(QStringLiteral("Send Hands-Free Confirmation User Calibration Process"));
    (void)queue({5, 18});
}

// ---- writes --------------------------------------------------------------------------------

bool Torvel::writeConfigurationData(const properties::ConfigurationValues& record)
{
    const auto configuration = TorvelWriteFrames::configuration(record);
    if (!configuration)
        return false;
    (void)m_communicator->updateSendQueue(TorvelWriteFrames::configurationFrame(*configuration));
    announce(QStringLiteral("Write Torvel Configuration"));
    return true;
}

void Torvel::writeConfigurationData(std::int32_t shaftOffset, std::int32_t wheelDiameter, std::int32_t bikeMaxGearRatio,
                                    std::int32_t maxBikeSpeed, std::int32_t maxMotorRpmNoSs, bool remoteEnabled,
                                    std::int32_t defaultSupportLevel, bool logsEnabled, std::int32_t maxWattsLevel1,
                                    std::int32_t maxWattsLevel2, std::int32_t maxWattsLevel3, std::int32_t logsPeriod,
                                    bool batteryModeEnabled, std::int32_t controlBoardTempSensorOffset,
                                    std::int32_t gearTempSensorOffset, std::int32_t powerBoardTempSensorOffset,
                                    bool v12ConnectorBoxEnabled, std::int32_t wheelLengthAdjustment)
{
    properties::ConfigurationValues record;
    record.shaftOffset = shaftOffset;
    record.wheelDiameter = wheelDiameter;
    record.bikeMaxGearRatio = bikeMaxGearRatio;
    record.maxBikeSpeed = maxBikeSpeed;
    record.maxMotorRpmNoSs = maxMotorRpmNoSs;
    record.remoteEnabled = remoteEnabled;
    record.defaultSupportLevel = defaultSupportLevel;
    record.logsEnabled = logsEnabled;
    record.maxWattsLevel1 = maxWattsLevel1;
    record.maxWattsLevel2 = maxWattsLevel2;
    record.maxWattsLevel3 = maxWattsLevel3;
    record.logsPeriod = logsPeriod;
    record.batteryModeEnabled = batteryModeEnabled;
    record.controlBoardTempSensorOffset = controlBoardTempSensorOffset;
    record.gearTempSensorOffset = gearTempSensorOffset;
    record.powerBoardTempSensorOffset = powerBoardTempSensorOffset;
    record.v12ConnectorBoxEnabled = v12ConnectorBoxEnabled;
    record.wheelLengthAdjustment = wheelLengthAdjustment;
    (void)writeConfigurationData(record);
}

void Torvel::writeRemoteConfigurationData(bool inverseDirection, std::int32_t touch, bool swipeEnabled,
                                          std::int32_t swipeTimeout, bool raw)
{
    (void)m_communicator->updateSendQueue(TorvelWriteFrames::remoteConfigurationFrame(
        inverseDirection ? 1 : 0, touch, swipeEnabled ? 1 : 0, swipeTimeout, raw ? 1 : 0, m_status.getSoftwareVersion()));
    announce(QStringLiteral("Write Remote Configuration"));
}

void Torvel::writeRidingBehaviourData(std::int32_t maxPower1, std::int32_t supportFactor1, std::int32_t rampUp1,
                                      std::int32_t maxPower2, std::int32_t supportFactor2, std::int32_t rampUp2,
                                      std::int32_t maxPower3, std::int32_t supportFactor3, std::int32_t rampUp3,
                                      std::int32_t reactivity1, std::int32_t reactivity2, std::int32_t reactivity3)
{
    (void)m_communicator->updateSendQueue(TorvelWriteFrames::ridingBehaviourFrame(
        maxPower1, supportFactor1, rampUp1, maxPower2, supportFactor2, rampUp2, maxPower3, supportFactor3, rampUp3,
        reactivity1, reactivity2, reactivity3));
    announce(QStringLiteral("Write Riding Behaviour Configuration"));
}

// ---- battery and firmware --------------------------------------------------------------------

std::future<bool> Torvel::writeStartBatteryFWUpdate()
{
    announce(QStringLiteral("Start battery flashing"));
    return queue({16, 2});
}

std::future<bool> Torvel::detectBatteryVersionViaBootloader()
{
    announce(QStringLiteral("Detect battery version via bootloader"));
    return queue({16, 3});
}

void Torvel::updateBatteryFirmwareUSB(const QByteArray& hexFile,
                                      std::shared_ptr<utility::FirmwareUpdaterNotifier> notifier)
{
    if (m_status.isBrainUSBConnected()) {
        m_communicator->updateBatteryFirmwareUSB(hexFile, std::move(notifier));
        return;
    }
    utility::OutputConsole::error(QStringLiteral("Torvel not detected"));
    utility::OutputConsole::error(QStringLiteral("Software Update Failed"));
    if (notifier)
        notifier->transmissionUSBFinished(false);
}

void Torvel::updateFirmwareUSB(const QByteArray& image, std::shared_ptr<utility::FirmwareUpdaterNotifier> notifier)
{
    announce(QStringLiteral("Update Torvel software - USB"));
    // A stop of the calling run (its WorkerThread) is seen before the restart and before the
    // transfer: after it, neither happens.
    const auto interrupted = [&notifier] {
        if (!utility::ThisThread::isInterrupted())
            return false;
        utility::OutputConsole::error(QStringLiteral("Software Update Interrupted"));
        if (notifier)
            notifier->updateFinished(false);
        return true;
    };
    if (interrupted())
        return;
    // An empty image is refused before the unit is restarted: its bootloader would wait for an
    // upload that never comes.
    if (image.isEmpty()) {
        utility::OutputConsole::error(QStringLiteral("No Firmware File Provided!"));
        utility::OutputConsole::error(QStringLiteral("Software Update Failed"));
        if (notifier)
            notifier->updateFinished(false);
        return;
    }
    if (!m_status.isBootloaderUSBConnected()) {
        restartTorvelUSB(true);
        m_status.waitForBootloader(m_timings.bootloaderWait);
    }
    if (interrupted())
        return;
    if (!m_status.isBootloaderUSBConnected()) {
        if (notifier)
            notifier->updateFinished(false);
        utility::OutputConsole::error(QStringLiteral("Bootloader Detection Timeout"));
        utility::OutputConsole::error(QStringLiteral("Software Update Failed"));
        return;
    }
    std::lock_guard lock(m_uploadMutex);
    // One transfer at a time: a new one waits for the one before to end (never cuts it off).
    if (m_firmwareUpload.joinable())
        m_firmwareUpload.join();
    if (interrupted())
        return;
    m_firmwareUpload = utility::WorkerThread("TorvelFWUpload", [this, image, notifier] {
        firmwareupdate::USBFirmwareUpdater updater(m_bootloaderHid, image, notifier);
        updater.run();
    });
}

double Torvel::parseProductForVersion(const QString& product)
{
    const qsizetype v = product.lastIndexOf(QLatin1Char('v'));
    const QString rest = (v < 0 ? product : product.mid(v + 1)).trimmed();
    static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (plain.match(rest).hasMatch())
        return rest.toDouble();
    const QStringList pieces = rest.split(QLatin1Char('.'));
    if (pieces.size() < 2 || pieces.at(1).isEmpty())
        return 0.0;
    bool ok = false;
    const int major = pieces.at(0).toInt(&ok);
    if (!ok || pieces.at(0).isEmpty()
        || !std::all_of(pieces.at(0).cbegin(), pieces.at(0).cend(), [](QChar c) { return c.isDigit(); }))
        return 0.0;
    const int code = pieces.at(1).at(0).unicode();
    const int minor = code - 48;
    const QString text = code < 58 ? QStringLiteral("%1.0%2").arg(major).arg(minor)
                                   : QStringLiteral("%1.%2").arg(major).arg(minor);
    bool parsed = false;
    const double version = text.toDouble(&parsed);
    return parsed ? version : 0.0;
}

} // namespace gantrel::arvion::torvel
