#pragma once
// The model of one first-generation drive unit (the Torvel) reached over USB HID: its two HID
// handles (application and bootloader), its connection status, one instance of every data
// record for its whole life, and the request facade. Every request builds its frame and hands
// it to the link engine (usb::USBCommunicator), which sends it and routes the answers into the
// records; the records fire "changed".
//
// Observable: the model fires "changed" whenever its status does (connect and disconnect, of
// the application and of the bootloader).
#include "arvion/torvel/TorvelWriteFrames.h"
#include "arvion/torvel/properties/BMSErrorMemory.h"
#include "arvion/torvel/properties/BootloaderFactoryData.h"
#include "arvion/torvel/properties/BottomBracketOEMData.h"
#include "arvion/torvel/properties/BottomBracketProductionData.h"
#include "arvion/torvel/properties/BottomBracketUsageData.h"
#include "arvion/torvel/properties/CommandData.h"
#include "arvion/torvel/properties/ConfigurationData.h"
#include "arvion/torvel/properties/DiagnosisData.h"
#include "arvion/torvel/properties/ExtraConfigurationData.h"
#include "arvion/torvel/properties/FaultMemory.h"
#include "arvion/torvel/properties/LiveData.h"
#include "arvion/torvel/properties/LogMemory.h"
#include "arvion/torvel/properties/RemoteLightConfigurationData.h"
#include "arvion/torvel/properties/RemoteOEMData.h"
#include "arvion/torvel/properties/RemoteProductionData.h"
#include "arvion/torvel/properties/RidingBehaviourData.h"
#include "arvion/torvel/properties/SystemInfoData.h"
#include "arvion/torvel/properties/TorvelOEMData.h"
#include "arvion/torvel/properties/TorvelProductionData.h"
#include "arvion/torvel/properties/TorvelUsageData.h"
#include "arvion/torvel/properties/V12ConnectorBoxLightInfo.h"
#include "arvion/torvel/properties/V12ConnectorBoxProductionData.h"
#include "arvion/torvel/usb/USBCommunicator.h"
#include "connectivity/HidDevice.h"
#include "connectivity/UsbHidModel.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "utility/Observable.h"
#include "utility/WorkerThread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>

namespace gantrel::arvion::torvel {

class Torvel : public utility::Observable
{
public:
    // Waits of the model itself (the link's waits are usb::USBCommunicator::Timings).
    struct Timings
    {
        // How long a firmware upload waits for the bootloader device after the restart.
        std::chrono::milliseconds bootloaderWait{5000};
    };

    // Both HID handles: report length and read time-out.
    static constexpr int kReportLength = 38;
    static constexpr int kReadTimeoutMs = 20;
    // First software versions with the fault count request and with 16-bit fault numbers.
    static constexpr double kFaultCountVersion = 2.12;

    // The connection status of the unit's two USB devices and its software version.
    class Status : public utility::Observable
    {
    public:
        bool isBrainUSBConnected() const;
        bool isBootloaderUSBConnected() const;
        // The software version from the application device's product text (2.21 ...), then
        // from every system-information answer; 0.0 while unknown.
        double getSoftwareVersion() const { return m_softwareVersion.load(); }
        double getFirmwareVersion() const { return getSoftwareVersion(); }
        // Stores both under the status lock, then fires "changed" (connect and disconnect).
        void setBrainUSBConnected(bool connected, double softwareVersion);
        // Stores the flag, wakes a firmware upload waiting for the bootloader and, when the
        // flag changed, fires "changed".
        void setBootloaderUSBConnected(bool connected);
        void setSoftwareVersion(double version) { m_softwareVersion.store(version); }
        // The version slot the system-information decoder writes.
        std::atomic<double>& softwareVersionSlot() { return m_softwareVersion; }
        // Waits at most `limit` until the bootloader device is connected; false on time-out or
        // when the waiting WorkerThread is asked to stop.
        bool waitForBootloader(std::chrono::milliseconds limit) const;

    private:
        mutable std::mutex m_mutex;
        mutable std::condition_variable_any m_bootloaderShown;
        bool m_brainUSBConnected = false;
        bool m_bootloaderUSBConnected = false;
        std::atomic<double> m_softwareVersion{0.0};
    };

    Torvel();
    Torvel(Timings timings, usb::USBCommunicator::Timings linkTimings);
    // Stops the link and joins every thread of the model.
    ~Torvel() override;
    Torvel(const Torvel&) = delete;
    Torvel& operator=(const Torvel&) = delete;

    // --- status, handles, records ---------------------------------------------------------
    Status& getStatus() { return m_status; }
    const Status& getStatus() const { return m_status; }
    // True while the application device is open and the link runs.
    bool isConnected() const { return m_status.isBrainUSBConnected(); }
    // The unit's software version as the system information gives it ("1.08", "2.21"); none
    // until that answer came.
    std::optional<QString> softwareVersion() const;

    connectivity::UsbHidModel& getBrainHidModel() { return m_brainHid; }
    connectivity::UsbHidModel& getBootloaderHidModel() { return m_bootloaderHid; }
    usb::USBCommunicator& getCommunicator() { return *m_communicator; }
    const Timings& timings() const { return m_timings; }

    properties::SystemInfoData& getSystemInfoData() { return m_systemInfo; }
    properties::TorvelProductionData& getTorvelProductionData() { return m_torvelProduction; }
    properties::BottomBracketProductionData& getBottomBracketProductionData() { return m_bottomBracketProduction; }
    properties::RemoteProductionData& getRemoteProductionData() { return m_remoteProduction; }
    properties::V12ConnectorBoxProductionData& getV12ConnectorBoxProductionData() { return m_v12Production; }
    properties::V12ConnectorBoxLightInfo& getV12ConnectorBoxLightInfo() { return m_v12LightInfo; }
    properties::TorvelOEMData& getTorvelOEMData() { return m_torvelOEM; }
    properties::BottomBracketOEMData& getBottomBracketOEMData() { return m_bottomBracketOEM; }
    properties::RemoteOEMData& getRemoteOEMData() { return m_remoteOEM; }
    properties::TorvelUsageData& getTorvelUsageData() { return m_torvelUsage; }
    properties::BottomBracketUsageData& getBottomBracketUsageData() { return m_bottomBracketUsage; }
    properties::BootloaderFactoryData& getBootloaderFactoryData() { return m_bootloaderFactory; }
    properties::ConfigurationData& getConfigurationData() { return m_configuration; }
    properties::ExtraConfigurationData& getExtraConfigurationData() { return m_extraConfiguration; }
    properties::RemoteLightConfigurationData& getRemoteLightConfigurationData() { return m_remoteLight; }
    properties::RidingBehaviourData& getRidingBehaviourData() { return m_ridingBehaviour; }
    const properties::RidingBehaviourData& getRidingBehaviourData() const { return m_ridingBehaviour; }
    properties::LiveData& getLiveData() { return m_liveData; }
    properties::CommandData& getCommandData() { return m_commandData; }
    properties::DiagnosisData& getDiagnosisData() { return m_diagnosis; }
    properties::BMSErrorMemory& get_bms_error_memory() { return m_bmsErrorMemory; }
    properties::FaultMemory& getFaultMemory() { return m_faultMemory; }
    properties::LogMemory& getLogMemory() { return m_logMemory; }

    // --- connection ----------------------------------------------------------------------
    // Opens the device on the application handle and, when it opened, starts the link.
    bool startUSBCommunication(std::shared_ptr<connectivity::HidDevice> device);
    // Stops the link (the application device is gone); queued requests complete false.
    void stopUSBCommunication();
    // Empties every record without an event (before a new read-out).
    void initParameters();

    // --- reads (each queues its frame and returns at once) --------------------------------
    std::future<bool> readSystemInfoData();   // [6,1]
    void readTorvelProductionData();          // [1,2]
    void readBottomBracketProductionData();   // [1,4]
    void readRemoteProductionData();          // [1,6]
    void readV12ConnectorBoxProductionData(); // [1,8]
    void readTorvelOEMData();                 // [2,2]
    void readBottomBracketOEMData();          // [2,4]
    void readRemoteOEMData();                 // [2,6]
    void readConfigurationData();             // [3,2]
    void readRidingBehaviourData();           // [3,6]
    void readTorvelUsageData();               // [6,2]
    void readBottomBracketUsageData();        // [6,4]
    void readV12ConnectorBoxLightInfo();      // [6,6]
    void readDiagnosisData();                 // [7,8]
    // The full read-out: 13 reads in the unit's order.
    void readTorvelData();
    // [7,10] from software 2.12 on; otherwise already false.
    std::future<bool> readNumberOfFaults();
    // Blocks on the count request, then queues [7,1] unless the unit reported no fault.
    void readFaultMemory();
    // Empties the battery error memory and queues [7,9].
    void read_bms_error_memory();

    // --- live data and commands -----------------------------------------------------------
    // Requesters are counted by identity text (one per class): [4,1] is always queued, [4,2]
    // only when the last requester stopped. The start and stop lines are shown on the console;
    // a requester that streams for its own work (not at the user's asking) passes
    // LiveDataLine::DEBUG, and the lines become debug lines.
    enum class LiveDataLine { SHOWN, DEBUG };
    std::future<bool> startLiveData(const QString& requester, LiveDataLine line = LiveDataLine::SHOWN);
    void stopLiveData(const QString& requester, LiveDataLine line = LiveDataLine::SHOWN);
    template <typename Requester>
    std::future<bool> startLiveData(const Requester& requester, LiveDataLine line = LiveDataLine::SHOWN)
    {
        return startLiveData(requesterName(requester), line);
    }
    template <typename Requester>
    void stopLiveData(const Requester& requester, LiveDataLine line = LiveDataLine::SHOWN)
    {
        stopLiveData(requesterName(requester), line);
    }
    template <typename Requester>
    static QString requesterName(const Requester& requester)
    {
        return QString::fromLatin1(typeid(requester).name());
    }

    void restartTorvelUSB(bool direct);                    // [5,1]
    void startUserCalibrationProcess();                    // [5,16]
    void cancelUserCalibrationProcess();                   // [5,17]
    void sendHandFreeConfirmationUserCalibrationProcess(); // [5,18]

    // --- writes ---------------------------------------------------------------------------
    // [3,1]: the drive configuration of a configuration record; the PID terms are always 500, 15
    // and 0 (TorvelWriteFrames::configuration). False, and nothing queued, when the record lacks
    // one of the values the frame carries.
    bool writeConfigurationData(const properties::ConfigurationValues& record);
    // The same from the values one by one.
    void writeConfigurationData(std::int32_t shaftOffset, std::int32_t wheelDiameter, std::int32_t bikeMaxGearRatio,
                                std::int32_t maxBikeSpeed, std::int32_t maxMotorRpmNoSs, bool remoteEnabled,
                                std::int32_t defaultSupportLevel, bool logsEnabled, std::int32_t maxWattsLevel1,
                                std::int32_t maxWattsLevel2, std::int32_t maxWattsLevel3, std::int32_t logsPeriod,
                                bool batteryModeEnabled, std::int32_t controlBoardTempSensorOffset,
                                std::int32_t gearTempSensorOffset, std::int32_t powerBoardTempSensorOffset,
                                bool v12ConnectorBoxEnabled, std::int32_t wheelLengthAdjustment);
    // [3,4]: the remote settings, encoded for the unit's software version.
    void writeRemoteConfigurationData(bool inverseDirection, std::int32_t touch, bool swipeEnabled,
                                      std::int32_t swipeTimeout, bool raw);
    // [3,5]: the riding behaviour (TorvelWriteFrames::ridingBehaviourFrame lays it out).
    void writeRidingBehaviourData(std::int32_t maxPower1, std::int32_t supportFactor1, std::int32_t rampUp1,
                                  std::int32_t maxPower2, std::int32_t supportFactor2, std::int32_t rampUp2,
                                  std::int32_t maxPower3, std::int32_t supportFactor3, std::int32_t rampUp3,
                                  std::int32_t reactivity1, std::int32_t reactivity2, std::int32_t reactivity3);
    static constexpr int kRidingBehaviourRequestSize = TorvelWriteFrames::kRidingBehaviourSize;

    // --- battery and firmware -------------------------------------------------------------
    std::future<bool> writeStartBatteryFWUpdate();         // [16,2]
    std::future<bool> detectBatteryVersionViaBootloader(); // [16,3]
    // Hands the battery firmware text to the link's transfer while the application device is
    // connected; otherwise reports transmissionUSBFinished(false).
    void updateBatteryFirmwareUSB(const QByteArray& hexFile, std::shared_ptr<utility::FirmwareUpdaterNotifier> notifier);
    // Uploads a unit firmware image through the bootloader (restart, wait for the bootloader
    // device, transfer on a thread of the model). An empty image is refused before the restart
    // (updateFinished(false)). The unit tells nothing of its flash size: an image larger than
    // its flash is the bootloader's to refuse.
    void updateFirmwareUSB(const QByteArray& image, std::shared_ptr<utility::FirmwareUpdaterNotifier> notifier);

    // The software version in a USB product text ("... v2.E" gives 2.21); 0.0 when unreadable.
    static double parseProductForVersion(const QString& product);

private:
    void announce(const QString& text) const;
    std::future<bool> queue(std::initializer_list<std::uint8_t> frame);

    const Timings m_timings;
    Status m_status;
    std::shared_ptr<utility::PropertyChangeListener> m_statusForward;
    properties::TorvelProductionData m_torvelProduction;
    properties::BottomBracketProductionData m_bottomBracketProduction;
    properties::RemoteProductionData m_remoteProduction;
    properties::V12ConnectorBoxProductionData m_v12Production;
    properties::V12ConnectorBoxLightInfo m_v12LightInfo;
    properties::TorvelOEMData m_torvelOEM;
    properties::BottomBracketOEMData m_bottomBracketOEM;
    properties::RemoteOEMData m_remoteOEM;
    properties::ConfigurationData m_configuration;
    properties::ExtraConfigurationData m_extraConfiguration;
    properties::RidingBehaviourData m_ridingBehaviour;
    properties::LiveData m_liveData;
    properties::CommandData m_commandData;
    properties::SystemInfoData m_systemInfo;
    properties::TorvelUsageData m_torvelUsage;
    properties::BottomBracketUsageData m_bottomBracketUsage;
    properties::FaultMemory m_faultMemory;
    properties::LogMemory m_logMemory;
    properties::DiagnosisData m_diagnosis;
    properties::BMSErrorMemory m_bmsErrorMemory;
    properties::RemoteLightConfigurationData m_remoteLight;
    properties::BootloaderFactoryData m_bootloaderFactory;
    connectivity::UsbHidModel m_brainHid;
    connectivity::UsbHidModel m_bootloaderHid;
    // Last member but the upload thread: the link reads the handles and records above.
    std::unique_ptr<usb::USBCommunicator> m_communicator;
    // The firmware upload to the bootloader (one at a time); joined before the handles go.
    std::mutex m_uploadMutex;
    utility::WorkerThread m_firmwareUpload;
};

} // namespace gantrel::arvion::torvel
