#pragma once
// Gathers what the Quorra system report prints, for the overview page: reads the event log,
// restarts the bike's modules in a fixed order and waits for each to come back, reads their
// identification sets (retrying a failed read after another restart) and the report's extra
// values, takes a short live-data snapshot, and hands all of it to the PDF writer.
//
// A collection blocks for 17 s and more, so it runs on a worker task, never on the UI thread.
// Its waits (a module's next application heart-beat, the fixed pause) go through Waits, which
// tests replace; requestStop() ends the waits early and fails the pause, so a collection whose
// page goes away winds down at once.
//
// Threads: collect() runs on one worker; the snapshot's subscribers write the live-data record
// and the extra values from the modules' dispatcher threads (both are locked); the results are
// read on the UI thread once the worker has ended.
#include "core/auth/AuthRoles.h"
#include "core/data/quorra/QorReportLogRecord.h"
#include "core/data/quorra/QorReportReadings.h"
#include "core/helpers/quorra/QorLiveData.h"
#include "quorra/ModuleState.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryCellType.h"
#include "quorra/eventlog/Log.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "utility/RepeatableCountDownLatch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::core::data {
class QorDiagnosisReportPDFFile;
}
namespace gantrel::core::settings {
class Settings;
}
namespace gantrel::quorra::display {
class Display;
}
namespace gantrel::quorra::gearsensor {
class GearSensor;
}
namespace gantrel::quorra::iot {
class IoTDevice;
}
namespace gantrel::quorra::motor {
class Motor;
}
namespace gantrel::quorra::rangeextender {
class RangeExtender;
}
namespace gantrel::quorra::torquesensor {
class TorqueSensor;
}

namespace gantrel::basic::controllers {

class QorSystemReportCollection
{
public:
    using Latch = utility::RepeatableCountDownLatch<quorra::ModuleState>;
    using Parameters = quorra::parameters::Parameters;
    using TSParametersMS = quorra::torquesensor::TSParametersMS;
    // The modules the collection restarts, reads or waits for.
    enum class Module { DISPLAY, MOTOR, BATTERY, TORQUE_SENSOR, IOT };

    struct Modules
    {
        std::shared_ptr<quorra::motor::Motor> motor;
        std::shared_ptr<quorra::display::Display> display;
        std::shared_ptr<quorra::battery::Battery> battery;
        std::shared_ptr<quorra::torquesensor::TorqueSensor> torqueSensor;
        std::shared_ptr<quorra::iot::IoTDevice> iot;
        std::shared_ptr<quorra::gearsensor::GearSensor> gearSensor;
        std::shared_ptr<quorra::rangeextender::RangeExtender> rangeExtender;
    };

    // The latches the modules' application heart-beats release (the overview page's).
    struct Latches
    {
        Latch* display = nullptr;
        Latch* motor = nullptr;
        Latch* battery = nullptr;
        Latch* torqueSensor = nullptr;
    };

    // The blocking steps; tests replace them to run the sequence in milliseconds.
    class Waits
    {
    public:
        virtual ~Waits() = default;
        // Waits up to the time-out for the latch's next release; a release before the call
        // does not count.
        virtual void awaitModule(Module module, Latch& latch, std::chrono::milliseconds timeout);
        // The fixed pause; `stopped` tells when the collection was asked to stop. Returns false
        // when the pause was cut short by a stop request.
        virtual bool pause(std::chrono::milliseconds duration, const std::function<bool()>& stopped, std::mutex& mutex,
                           std::condition_variable& wake);
    };

    // Fixed waits of the sequence (ms).
    static constexpr std::chrono::milliseconds RESTART_PAUSE{5000};
    static constexpr std::chrono::milliseconds SNAPSHOT_WAIT{1200};
    // Version gates of the request sets.
    static constexpr std::int64_t MOTOR_GEAR_VALUES_VERSION = 0x010780FF;
    static constexpr std::int64_t MOTOR_GEAR_SENSOR_VERSION = 0x02000100;
    static constexpr std::int64_t BATTERY_SET_VERSION = 0x00010015;

    QorSystemReportCollection(Modules modules, Latches latches, core::auth::AuthRoles role,
                              std::shared_ptr<const core::settings::Settings> settings,
                              std::shared_ptr<Waits> waits = {});
    virtual ~QorSystemReportCollection();
    QorSystemReportCollection(const QorSystemReportCollection&) = delete;
    QorSystemReportCollection& operator=(const QorSystemReportCollection&) = delete;

    // The whole collection: new record, request sets, event log, restart-and-read, snapshot.
    // A failure ends it at that step (what was stored stays) and propagates.
    void collect();
    // Ends the waits at once; the pause then fails the collection. Any thread.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    // Request sets, built with the versions of the modules' last heart-beats.
    Parameters generateToReadMotorParameters() const;
    TSParametersMS generateToReadTSParameters() const;
    Parameters generateToReadBatteryParameters() const;
    Parameters generateToReadDisplayParameters() const;
    Parameters generateToReadIoTParameters() const;

    // Restarts the modules, reads the sets and writes the extra values.
    void readSystemParameters();
    // Twenty live values for up to three motor heart-beats, into the record.
    void systemLiveDataSnapshot();
    // The display's event log after the role filter; none for BASIC, for a display not in
    // application mode or below the log's first firmware.
    std::optional<QList<quorra::eventlog::Log>> readEventLog();

    // --- results (read once the collection has ended) ----------------------------------------
    const Parameters* motorParameters() const { return m_motorParameters.get(); }
    const Parameters* displayParameters() const { return m_displayParameters.get(); }
    const Parameters* batteryParameters() const { return m_batteryParameters.get(); }
    const Parameters* ioTParameters() const { return m_ioTParameters.get(); }
    const TSParametersMS* tsParameters() const { return m_tsParameters.get(); }
    QVariantMap extraData() const;
    void putExtra(const QString& key, const QVariant& value);
    // The snapshot record; also the owner of the snapshot's subscriptions.
    std::shared_ptr<core::helpers::QorLiveData> liveDataSnapShot() const;
    const std::optional<QList<quorra::eventlog::Log>>& logMemory() const { return m_logMemory; }
    // Why the report holds no event log (in the interface's language); empty when it holds one
    // or before the collection.
    QString eventLogOmission() const { return m_eventLogOmission; }
    // Removes the snapshot's subscriptions from every module (also after a failed snapshot).
    void removeSnapshotSubscribers();

    // --- hand-over ---------------------------------------------------------------------------
    // The lines that tell the reader what the report leaves out or fixes: its language under
    // another interface language, and why the event log is missing.
    QStringList reportNotes() const;
    core::data::QorReportReadings readings() const;
    std::optional<std::vector<core::data::QorReportLogRecord>> logRecords() const;
    std::unique_ptr<core::data::QorDiagnosisReportPDFFile> generatePdfSystemReport() const;
    std::optional<QString> bikeName() const;
    std::optional<QString> bikeSerialNumber() const;

    // --- texts -------------------------------------------------------------------------------
    // yyMMdd + "_VELKO_Quorra" [+ "_" + name] [+ "_" + serial] + "_system_report"; a segment
    // is left out when empty; path separators and control characters become "_".
    static QString proposedFileName(const QDate& today, const std::optional<QString>& bikeName,
                                    const std::optional<QString>& bikeSerialNumber);
    // The path with ".pdf" appended unless its name ends with ".pdf" (case-sensitive).
    static QString withPdfSuffix(const QString& path, bool* appended = nullptr);

    // What the battery serial number tells of the battery's production.
    struct BatteryProduction
    {
        quorra::battery::BatteryCellType cellType = quorra::battery::BatteryCellType::NA;
        std::optional<quorra::battery::Battery::BatteryProductionDate> date;
        // "dd MMM yyyy" in the program's locale; absent when the date does not decode.
        std::optional<QString> dateText;
    };
    // None when the text is too short for the cell type; the date stays absent when the year,
    // month or day do not make a date.
    static std::optional<BatteryProduction> decodeBatteryProduction(const QString& serialNumber, std::optional<int> day);

protected:
    // The module operations the sequence uses; tests record their order here.
    virtual void restart(Module module);
    virtual bool read(Module module, Parameters& set);
    virtual bool readTorqueSensor(TSParametersMS& set);
    virtual quorra::ModuleState stateOf(Module module) const;
    void await(Module module, std::chrono::milliseconds timeout);

private:
    bool readWithRetries(Module module, const std::function<bool()>& readOnce, std::chrono::milliseconds first,
                         std::chrono::milliseconds second);
    void readDisplay();
    void readMotor();
    void readTorqueSensorValues();
    void readBattery();
    void readIoT();
    void storeBatteryProduction();
    void subscribeSnapshot();
    Latch* latchOf(Module module) const;
    std::int64_t fwVersionOf(Module module) const;

    const Modules m_modules;
    const Latches m_latches;
    const core::auth::AuthRoles m_role;
    const std::shared_ptr<const core::settings::Settings> m_settings;
    const std::shared_ptr<Waits> m_waits;

    std::shared_ptr<Parameters> m_motorParameters;
    std::shared_ptr<TSParametersMS> m_tsParameters;
    std::shared_ptr<Parameters> m_batteryParameters;
    std::shared_ptr<Parameters> m_displayParameters;
    std::shared_ptr<Parameters> m_ioTParameters;
    std::optional<QList<quorra::eventlog::Log>> m_logMemory;
    QString m_eventLogOmission;

    mutable std::mutex m_mutex; // the record pointer and the extra values
    std::shared_ptr<core::helpers::QorLiveData> m_liveData;
    QVariantMap m_extraData;

    std::atomic<bool> m_stop{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
};

} // namespace gantrel::basic::controllers
