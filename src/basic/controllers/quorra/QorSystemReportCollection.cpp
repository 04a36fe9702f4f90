/*
 * Gathers the system report's data from the bus modules and turns it into the PDF. collect()
 * blocks its thread and works in a fixed order: build the request sets, read the event log,
 * restart and read the modules, then subscribe briefly to live values. Values outside the read
 * sets go into the extra data, which subscriber callbacks also write, hence m_mutex. requestStop()
 * may come from another thread; it skips later latch waits and makes the restart pause end the
 * collection with an exception. Afterwards readings(), logRecords() and reportNotes() convert the
 * stored results, and generatePdfSystemReport() joins them.
 */
#include "basic/controllers/quorra/QorSystemReportCollection.h"

#include "basic/controllers/quorra/QorLiveValueTexts.h"
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/quorra/QorLogFilter.h"
#include "core/settings/Settings.h"
#include "quorra/Event.h"
#include "quorra/FirmwareType.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/battery/BatteryStatus.h"
#include "quorra/battery/BatteryTemps.h"
#include "quorra/battery/BatteryVoltages.h"
#include "quorra/battery/parameters/BatteryParameter.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/display/DisplayStatus.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/eventlog/LogReader.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/gearsensor/GearSensorProperty.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/iot/IoTProperty.h"
#include "quorra/iot/parameters/IoTParameter.h"
#include "quorra/motor/FlashState.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorDriveStatus.h"
#include "quorra/motor/MotorMachineState.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/MotorSpeedSensor.h"
#include "quorra/motor/MotorStatus1.h"
#include "quorra/motor/MotorStatus2.h"
#include "quorra/motor/MotorStatus3.h"
#include "quorra/motor/MotorStatus4.h"
#include "quorra/motor/SupportMode.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TSStatus.h"
#include "quorra/torquesensor/TorqueCadence.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/InterruptedError.h"

#include <QDateTime>
#include <QLocale>

#include <thread>

namespace gantrel::basic::controllers {

using namespace std::chrono_literals;
using core::settings::Settings;
using quorra::ModuleState;
using quorra::parameters::Value;
using MP = quorra::motor::parameters::MotorParameter;
using DP = quorra::display::parameters::DisplayParameter;
using BP = quorra::battery::parameters::BatteryParameter;
using IP = quorra::iot::parameters::IoTParameter;
using T = QorLiveValueTexts;

namespace {

// --- typed values out of a read set -----------------------------------------------------------

Value valueOf(const quorra::parameters::Parameters* set, const quorra::parameters::ReadableParameter& p)
{
    // A null set gives a default-constructed Value, so the callers need no null check of their
    // own.
    return set ? quorra::parameters::Parameters::getReadValue(*set, &p) : Value{};
}

// Widens 16-, 32- and 64-bit integers to one type. A double, a text or a bool gives none instead
// of being converted, so a parameter has to be read with the converter that matches its kind.
std::optional<qint64> integerOf(const Value& v)
{
    if (const auto* x = std::get_if<std::int16_t>(&v))
        return *x;
    if (const auto* x = std::get_if<std::int32_t>(&v))
        return *x;
    if (const auto* x = std::get_if<std::int64_t>(&v))
        return *x;
    return std::nullopt;
}

// Takes floating-point values and, through integerOf(), whole numbers too: a stored 16-bit 25
// comes back as 25.0. Integers beyond 2^53 can lose their last digits in a double.
std::optional<double> realOf(const Value& v)
{
    if (const auto* x = std::get_if<double>(&v))
        return *x;
    if (const auto* x = std::get_if<float>(&v))
        return static_cast<double>(*x);
    if (const auto i = integerOf(v))
        return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<QString> textOf(const Value& v)
{
    if (const auto* x = std::get_if<QString>(&v))
        return *x;
    return std::nullopt;
}

// Only a real bool counts. An integer 0 or 1 gives none, which leaves the report field unset.
std::optional<bool> boolOf(const Value& v)
{
    if (const auto* x = std::get_if<bool>(&v))
        return *x;
    return std::nullopt;
}

std::optional<qint64> dateOf(const Value& v)
{
    if (const auto* x = std::get_if<quorra::parameters::Date>(&v))
        return x->msSinceEpoch;
    return std::nullopt;
}

// Gives a value only where the set holds an EnumValue; a plain integer is not turned into an
// enumerator here.
template <typename E>
std::optional<E> enumOf(const Value& v)
{
    if (const auto* x = std::get_if<quorra::parameters::EnumValue>(&v))
        return x->as<E>();
    return std::nullopt;
}

// The result is empty when the value is of a non-integer type, and callers treat that as "not
// available" and leave the field or key out.
template <typename P>
std::optional<qint64> integer(const quorra::parameters::Parameters* set, const P& p)
{
    return integerOf(valueOf(set, p));
}

// The version threshold of a text for the module's type (or the role's usual type).
std::int64_t threshold(const std::optional<quorra::ModuleType>& type, quorra::ModuleType fallback, const char* text)
{
    // The module type takes part in the version number, so the fallback is used only when the
    // module is absent or its type is unknown. The result is signed so that it compares directly
    // with fwVersionOf().
    return static_cast<std::int64_t>(
        quorra::VersionUtil::constructVersion(type.value_or(fallback), quorra::FirmwareType::APP, QLatin1String(text)));
}

QString statusName(const quorra::HeartBeat& beat)
{
    return quorra::toString(beat.deviceStatus());
}

// Path separators and control characters in a name segment become "_".
QString fileSafe(QString text)
{
    // Works on the by-value copy and replaces one for one, so "A/B" becomes "A_B" and a bike name
    // cannot add a folder level to the proposed file name.
    for (QChar& c : text)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    return text;
}

} // namespace

// --- waits ------------------------------------------------------------------------------------

void QorSystemReportCollection::Waits::awaitModule(Module, Latch& latch, std::chrono::milliseconds timeout)
{
    // The latch's result is not passed on. Callers that need to know whether the module came back
    // look at stateOf() afterwards.
    latch.awaitResult(timeout);
}

// Sleeps for the duration unless stopped() becomes true. wait_for returns the predicate's value,
// so the result is true after the full time and false when a stop ended it. The predicate is
// tested before the first sleep, so an earlier stop ends the pause at once. The caller must not
// hold the mutex, which is locked here.
bool QorSystemReportCollection::Waits::pause(std::chrono::milliseconds duration, const std::function<bool()>& stopped,
                                             std::mutex& mutex, std::condition_variable& wake)
{
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, duration, stopped);
}

// A null waits pointer is replaced by the default Waits, so later code uses m_waits unchecked. The
// settings may stay null; generatePdfSystemReport() distinguishes that case. Live data exists from
// the start, which gives the destructor an owner key even if collect() never ran.
QorSystemReportCollection::QorSystemReportCollection(Modules modules, Latches latches, core::auth::AuthRoles role,
                                                     std::shared_ptr<const Settings> settings,
                                                     std::shared_ptr<Waits> waits)
    : m_modules(std::move(modules))
    , m_latches(latches)
    , m_role(role)
    , m_settings(std::move(settings))
    , m_waits(waits ? std::move(waits) : std::make_shared<Waits>())
    , m_liveData(std::make_shared<core::helpers::QorLiveData>())
{
}

// The heart-beat callbacks of the IoT device and the gear sensor hold this, so none may stay
// registered once the object is gone. After a complete snapshot they are already removed; this
// covers one that was left early.
QorSystemReportCollection::~QorSystemReportCollection()
{
    removeSnapshotSubscribers();
}

// The flag is set under m_stopMutex so that pause() cannot find it false and then miss the
// wake-up. A latch wait that is already running is not woken by this and ends by itself; await()
// skips the ones that follow.
void QorSystemReportCollection::requestStop()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopWake.notify_all();
}

// Starts from fresh containers so that a second run carries over no values of the first. An
// InterruptedError from readSystemParameters() leaves this method before the live-data step; the
// event log stored by then remains.
void QorSystemReportCollection::collect()
{
    {
        std::lock_guard lock(m_mutex);
        // A new object also means a new owner key for the snapshot subscribers. Those of an
        // earlier run must be removed before this exchange, because removeSnapshotSubscribers()
        // only knows the current key.
        m_liveData = std::make_shared<core::helpers::QorLiveData>();
    }
    // Which parameters the sets ask for depends on the module types and firmware versions known at
    // this moment, before any restart.
    m_motorParameters = std::make_shared<Parameters>(generateToReadMotorParameters());
    m_tsParameters = std::make_shared<TSParametersMS>(generateToReadTSParameters());
    m_batteryParameters = std::make_shared<Parameters>(generateToReadBatteryParameters());
    m_displayParameters = std::make_shared<Parameters>(generateToReadDisplayParameters());
    m_ioTParameters = std::make_shared<Parameters>(generateToReadIoTParameters());
    {
        std::lock_guard lock(m_mutex);
        m_extraData.clear();
    }
    // Has to come before readSystemParameters(), which begins by restarting the display: the log
    // is read through the display and needs it in the APP_CONNECTED state.
    m_logMemory = readEventLog();
    readSystemParameters();
    systemLiveDataSnapshot();
}

// --- module access ----------------------------------------------------------------------------

QorSystemReportCollection::Latch* QorSystemReportCollection::latchOf(Module module) const
{
    // The IoT device has no latch, so null is a normal result that await() accepts. The latches
    // are not owned here and must outlive the collection.
    switch (module) {
    case Module::DISPLAY:
        return m_latches.display;
    case Module::MOTOR:
        return m_latches.motor;
    case Module::BATTERY:
        return m_latches.battery;
    case Module::TORQUE_SENSOR:
        return m_latches.torqueSensor;
    case Module::IOT:
        return nullptr;
    }
    return nullptr;
}

// An absent module counts as DISCONNECTED, so the read steps can test for APP_CONNECTED without a
// null check.
ModuleState QorSystemReportCollection::stateOf(Module module) const
{
    const quorra::QuorraModule* m = nullptr;
    switch (module) {
    case Module::DISPLAY:
        m = m_modules.display.get();
        break;
    case Module::MOTOR:
        m = m_modules.motor.get();
        break;
    case Module::BATTERY:
        m = m_modules.battery.get();
        break;
    case Module::TORQUE_SENSOR:
        m = m_modules.torqueSensor.get();
        break;
    case Module::IOT:
        m = m_modules.iot.get();
        break;
    }
    return m ? m->getState() : ModuleState::DISCONNECTED;
}

// An absent module gives 0, which lies below any positive version limit, so the parameters that
// depend on a firmware version are then not requested.
std::int64_t QorSystemReportCollection::fwVersionOf(Module module) const
{
    switch (module) {
    case Module::DISPLAY:
        return m_modules.display ? static_cast<std::int64_t>(m_modules.display->getRawFWVersion()) : 0;
    case Module::MOTOR:
        return m_modules.motor ? static_cast<std::int64_t>(m_modules.motor->getRawFWVersion()) : 0;
    case Module::BATTERY:
        return m_modules.battery ? static_cast<std::int64_t>(m_modules.battery->getRawFWVersion()) : 0;
    case Module::TORQUE_SENSOR:
        return m_modules.torqueSensor ? static_cast<std::int64_t>(m_modules.torqueSensor->getRawFWVersion()) : 0;
    case Module::IOT:
        return m_modules.iot ? static_cast<std::int64_t>(m_modules.iot->getRawFWVersion()) : 0;
    }
    return 0;
}

// Only triggers the restart; waiting for the module is left to await(). Absent modules are passed
// over, and the IoT device is not restarted at all.
void QorSystemReportCollection::restart(Module module)
{
    switch (module) {
    case Module::DISPLAY:
        if (m_modules.display)
            m_modules.display->restart(false);
        break;
    case Module::MOTOR:
        if (m_modules.motor)
            m_modules.motor->restart(false);
        break;
    case Module::BATTERY:
        if (m_modules.battery)
            m_modules.battery->restart(false);
        break;
    case Module::TORQUE_SENSOR:
        if (m_modules.torqueSensor)
            m_modules.torqueSensor->restart(false);
        break;
    case Module::IOT:
        break;
    }
}

// Fills the given set from the module and tells whether that worked; an absent module counts as a
// failed read. The torque sensor's report values go through readTorqueSensor() instead, because
// they use a set type of their own.
bool QorSystemReportCollection::read(Module module, Parameters& set)
{
    quorra::QuorraModule* m = nullptr;
    switch (module) {
    case Module::DISPLAY:
        m = m_modules.display.get();
        break;
    case Module::MOTOR:
        m = m_modules.motor.get();
        break;
    case Module::BATTERY:
        m = m_modules.battery.get();
        break;
    case Module::TORQUE_SENSOR:
        m = m_modules.torqueSensor.get();
        break;
    case Module::IOT:
        m = m_modules.iot.get();
        break;
    }
    return m && m->readParameters(set);
}

bool QorSystemReportCollection::readTorqueSensor(TSParametersMS& set)
{
    return m_modules.torqueSensor && m_modules.torqueSensor->readParameters(set);
}

// All latch waits pass through here, so a stop request makes the remaining ones return at once.
// The return says nothing about whether the module has reconnected.
void QorSystemReportCollection::await(Module module, std::chrono::milliseconds timeout)
{
    Latch* latch = latchOf(module);
    if (latch && !m_stop.load())
        m_waits->awaitModule(module, *latch, timeout);
}

// --- request sets -----------------------------------------------------------------------------

QorSystemReportCollection::Parameters QorSystemReportCollection::generateToReadMotorParameters() const
{
    quorra::parameters::Reader reader;
    reader.add({&MP::SERIAL_NUMBER,
                &MP::DEVICE_TYPE,
                &MP::FW_VERSION,
                &MP::BATTERY_INSTALLED,
                &MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR,
                &MP::BIKE_KEY_SN,
                &MP::BIKE_MAX_SPEED,
                &MP::BIKE_MAX_SPEED_OEM,
                &MP::BIKE_SN,
                &MP::BIKE_NAME,
                &MP::BIKE_PRODUCTION_DATE,
                &MP::ENABLE_DIGITAL_LOCK,
                &MP::ENABLE_IOT,
                &MP::PRODUCTION_DATE,
                &MP::EOL_AVG_TORQUE,
                &MP::EOL_MIN_TORQUE,
                &MP::EOL_MAX_TORQUE,
                &MP::OEM_EOL_AVG_TORQUE,
                &MP::OEM_EOL_MIN_TORQUE,
                &MP::OEM_EOL_MAX_TORQUE,
                &MP::OEM_SERIAL_NUMBER,
                &MP::WHEEL_CIRCUMFERENCE_OEM,
                &MP::WHEEL_CIRCUMFERENCE,
                &MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT,
                &MP::HARDWARE_VERSION,
                &MP::LIGHT_INSTALLED,
                &MP::RAMP_UP_AUVEL,
                &MP::RAMP_UP_MERREN,
                &MP::RAMP_UP_BRAXO,
                &MP::MAX_POWER_MERREN,
                &MP::MAX_POWER_AUVEL,
                &MP::MAX_POWER_BRAXO,
                &MP::SUPPORT_RELATION_WATT_AUVEL,
                &MP::SUPPORT_RELATION_WATT_MERREN,
                &MP::SUPPORT_RELATION_WATT_BRAXO,
                &MP::GANTREL_VAR_2});
    // From here on the set grows with the firmware. Without a motor the version is 0 and only the
    // common parameters above are requested.
    const std::int64_t version = fwVersionOf(Module::MOTOR);
    const auto type = m_modules.motor ? m_modules.motor->getType() : std::nullopt;
    // This limit and the gear sensor's are fixed numbers, the same for each motor type, unlike the
    // two built with threshold().
    if (version >= MOTOR_GEAR_VALUES_VERSION)
        reader.add({&MP::CHAIN_RING_MIN_GEAR, &MP::CHAIN_RING_MAX_GEAR, &MP::CASSETTE_MIN_GEAR, &MP::CASSETTE_MAX_GEAR,
                    &MP::HUB_TYPE, &MP::HUB_MIN_GEAR_RATIO, &MP::HUB_MAX_GEAR_RATIO, &MP::BIKE_MAX_GEAR_RATIO,
                    &MP::BIKE_MIN_GEAR_RATIO});
    // The text "2.0-126" is turned into a number for the motor's own type; MOTOR_G4 stands in
    // while that type is unknown.
    if (version >= threshold(type, quorra::ModuleType::MOTOR_G4, "2.0-126"))
        reader.add(MP::LIGHT_DEFAULT_ON);
    if (version >= MOTOR_GEAR_SENSOR_VERSION)
        reader.add(MP::ENABLE_GEAR_SENSOR);
    if (version >= threshold(type, quorra::ModuleType::MOTOR_G4, "2.5-1"))
        reader.add(MP::ENABLE_OVERRUN);
    return Parameters(std::move(reader));
}

QorSystemReportCollection::TSParametersMS QorSystemReportCollection::generateToReadTSParameters() const
{
    TSParametersMS::Reader reader;
    reader.hardwareRevision()
        .firmwareRevision()
        .serialNumber()
        .load()
        .calculationFactor()
        .dtcCounter()
        .hardwareID()
        .productionDate()
        .eolLoad()
        .eolMin()
        .eolMax()
        .eolAverage();
    return reader.build();
}

QorSystemReportCollection::Parameters QorSystemReportCollection::generateToReadBatteryParameters() const
{
    quorra::parameters::Reader reader;
    reader.add({&BP::SERIAL_NUMBER, &BP::LOGS_COUNT, &BP::LOCK});
    // An unknown type also differs from VESSA430_S, so the longer set is built when there is no
    // battery. For a VESSA430_S the production day is not requested, and decodeBatteryProduction()
    // then falls back to day 1.
    if (!m_modules.battery || m_modules.battery->getType() != quorra::ModuleType::VESSA430_S)
        reader.add({&BP::PRODUCTION_DAY, &BP::DISCHARGE_RATE_EVOLUTION, &BP::TOTAL_CAPACITY_THROUGHPUT,
                    &BP::TOTAL_ENERGY_THROUGHPUT});
    return Parameters(std::move(reader));
}

QorSystemReportCollection::Parameters QorSystemReportCollection::generateToReadDisplayParameters() const
{
    quorra::parameters::Reader reader;
    reader.add({&DP::SERIAL_NUMBER, &DP::PRODUCTION_DATE, &DP::HARDWARE_VERSION, &DP::CONTROL_TYPE, &DP::DEVICE_TYPE,
                &DP::BLE_PASS_KEY, &DP::FW_VERSION});
    // The limit is always computed for GLIMRA_HUB, whatever type the connected display reports. A
    // display without a known version falls below it and is asked for the base set only.
    if (fwVersionOf(Module::DISPLAY)
        >= threshold(quorra::ModuleType::GLIMRA_HUB, quorra::ModuleType::GLIMRA_HUB, "2.0-RC1"))
        reader.add({&DP::CONTROL_MAPPING, &DP::ANT_DEVICE_ID});
    return Parameters(std::move(reader));
}

QorSystemReportCollection::Parameters QorSystemReportCollection::generateToReadIoTParameters() const
{
    quorra::parameters::Reader reader;
    reader.add({&IP::SERIAL_NUMBER, &IP::SOC});
    return Parameters(std::move(reader));
}

// --- restart and read ---------------------------------------------------------------------------

bool QorSystemReportCollection::readWithRetries(Module module, const std::function<bool()>& readOnce,
                                                std::chrono::milliseconds first, std::chrono::milliseconds second)
{
    // The first read comes without a restart, so a module that answers straight away is left
    // running.
    if (readOnce())
        return true;
    // Two more rounds make three reads at most. Each round waits up to first plus second: with 50
    // ms and 2000 ms that is 2 x 2050 = 4100 ms in total before the method gives up. The callers
    // here ignore the result and go on with whatever the set holds.
    for (int retry = 0; retry < 2; ++retry) {
        restart(module);
        await(module, first);
        await(module, second);
        if (readOnce())
            return true;
    }
    return false;
}

// Restarts the display, battery, motor and torque sensor in that order, then reads them and the
// IoT device. The latch timeouts before the pause add up to 9270 ms: 7700 in the display step, 20
// for the battery, 1520 for the motor and 30 for the torque sensor. It must therefore run on a
// thread that may block.
void QorSystemReportCollection::readSystemParameters()
{
    using D = Module;
    // Called alone (without collect()) it reads into sets of its own.
    if (!m_motorParameters)
        m_motorParameters = std::make_shared<Parameters>(generateToReadMotorParameters());
    if (!m_tsParameters)
        m_tsParameters = std::make_shared<TSParametersMS>(generateToReadTSParameters());
    if (!m_batteryParameters)
        m_batteryParameters = std::make_shared<Parameters>(generateToReadBatteryParameters());
    if (!m_displayParameters)
        m_displayParameters = std::make_shared<Parameters>(generateToReadDisplayParameters());
    if (!m_ioTParameters)
        m_ioTParameters = std::make_shared<Parameters>(generateToReadIoTParameters());
    restart(D::DISPLAY);
    await(D::DISPLAY, 500ms);
    await(D::DISPLAY, 6000ms);
    await(D::TORQUE_SENSOR, 1200ms);

    restart(D::BATTERY);
    await(D::BATTERY, 10ms);
    restart(D::BATTERY);
    await(D::BATTERY, 10ms);

    restart(D::MOTOR);
    await(D::MOTOR, 10ms);
    restart(D::MOTOR);
    await(D::MOTOR, 10ms);
    await(D::MOTOR, 1500ms);

    // No latch wait follows the second restart directly; the pause and the 3000 ms wait below give
    // the sensor its time.
    restart(D::TORQUE_SENSOR);
    await(D::TORQUE_SENSOR, 30ms);
    restart(D::TORQUE_SENSOR);

    // The flag is tested first, so a stop made during the waits above is noticed without entering
    // the pause. pause() returns false when the stop arrives while it sleeps. m_stopMutex must be
    // free at this point, since pause() locks it.
    const bool stopped = m_stop.load()
                         || !m_waits->pause(
                             RESTART_PAUSE, [this] { return m_stop.load(); }, m_stopMutex, m_stopWake);
    // This is the one place where a stop request ends the collection by exception. The caller of
    // collect() has to expect it.
    if (stopped)
        throw utility::InterruptedError("System report collection interrupted");
    await(D::TORQUE_SENSOR, 3000ms);

    // The rest depends on the display. It gets another 2000 ms, and if it is still not connected
    // no module is read, not even one that is. The sets then stay as requested but unread, and
    // collect() goes on to the live-data snapshot.
    if (stateOf(D::DISPLAY) != ModuleState::APP_CONNECTED)
        await(D::DISPLAY, 2000ms);
    if (stateOf(D::DISPLAY) != ModuleState::APP_CONNECTED)
        return;
    readDisplay();
    readMotor();
    readTorqueSensorValues();
    readBattery();
    readIoT();
}

// The caller has already checked that the display is connected, so there is no state test here. If
// the tries fail, the waits alone can take 2 x 5500 = 11000 ms.
void QorSystemReportCollection::readDisplay()
{
    readWithRetries(
        Module::DISPLAY, [this] { return read(Module::DISPLAY, *m_displayParameters); }, 500ms, 5000ms);
    // The bootloader version is asked for in a set of its own, so a display that does not supply
    // it neither spoils the main set nor sets off the restarts of readWithRetries(). Without a
    // value the key is left out.
    quorra::parameters::Reader reader;
    reader.add(DP::BL_FW_VERSION);
    Parameters bootloader(std::move(reader));
    read(Module::DISPLAY, bootloader);
    if (const auto v = integer(&bootloader, DP::BL_FW_VERSION))
        putExtra(QStringLiteral("DisplayBlFwVersion"), QVariant::fromValue<qint64>(*v));
}

// A motor that is not connected after the extra 2000 ms does not end this method, unlike the
// torque sensor and the battery in theirs. Only the large set is skipped; the small one below is
// still tried once.
void QorSystemReportCollection::readMotor()
{
    if (stateOf(Module::MOTOR) != ModuleState::APP_CONNECTED)
        await(Module::MOTOR, 2000ms);
    if (stateOf(Module::MOTOR) == ModuleState::APP_CONNECTED)
        readWithRetries(
            Module::MOTOR, [this] { return read(Module::MOTOR, *m_motorParameters); }, 50ms, 2000ms);
    quorra::parameters::Reader reader;
    reader.add({&MP::BL_FW_VERSION, &MP::ODOMETER, &MP::GANTREL_VAR_2});
    Parameters extra(std::move(reader));
    read(Module::MOTOR, extra);
    // The value just read takes precedence, and the version held by the motor object is the
    // substitute. If neither exists, the report data has no such key.
    std::optional<qint64> bootloader = integer(&extra, MP::BL_FW_VERSION);
    if (!bootloader && m_modules.motor)
        if (const auto v = m_modules.motor->getBootloaderFWVersion())
            bootloader = static_cast<qint64>(*v);
    if (bootloader)
        putExtra(QStringLiteral("MotorBlFwVersion"), QVariant::fromValue<qint64>(*bootloader));
    if (const auto odometer = realOf(valueOf(&extra, MP::ODOMETER)))
        putExtra(QStringLiteral("MotorOdometer"), *odometer);
    // The value of GANTREL_VAR_2 is only the condition for this entry; what gets stored is the
    // flash state that the motor object returns.
    if (integer(&extra, MP::GANTREL_VAR_2) && m_modules.motor)
        putExtra(QStringLiteral("FlashState"),
                 QVariant::fromValue<qint32>(static_cast<qint32>(m_modules.motor->getFlashState())));
}

// Gives up when the sensor is not connected after one more wait of up to 2000 ms, and then adds no
// keys. Otherwise the bootloader version and BTC status come from the module object, the DTC
// counter from the set just read.
void QorSystemReportCollection::readTorqueSensorValues()
{
    if (stateOf(Module::TORQUE_SENSOR) != ModuleState::APP_CONNECTED)
        await(Module::TORQUE_SENSOR, 2000ms);
    if (stateOf(Module::TORQUE_SENSOR) != ModuleState::APP_CONNECTED)
        return;
    readWithRetries(
        Module::TORQUE_SENSOR, [this] { return readTorqueSensor(*m_tsParameters); }, 50ms, 2000ms);
    const auto& ts = m_modules.torqueSensor;
    if (!ts)
        return;
    if (const auto v = ts->getBootloaderFWVersion())
        putExtra(QStringLiteral("TorqueSensorBlFwVersion"), QVariant::fromValue<qint64>(static_cast<qint64>(*v)));
    if (const auto counter = m_tsParameters->getDtcCounter())
        putExtra(QStringLiteral("TorqueSensorDtcCounter"), QVariant::fromValue<qint64>(*counter));
    // For a sensor of another or unknown type the status key is left out altogether.
    if (ts->getType() == quorra::ModuleType::TORQUE_SENSOR)
        putExtra(QStringLiteral("TorqueSensorBtcStatus"), ts->getBtcStatus().toString());
}

// Without a connected battery nothing is stored, so the battery keys are missing from the extra
// data rather than filled with zeros.
void QorSystemReportCollection::readBattery()
{
    if (stateOf(Module::BATTERY) != ModuleState::APP_CONNECTED)
        await(Module::BATTERY, 2500ms);
    if (stateOf(Module::BATTERY) != ModuleState::APP_CONNECTED)
        return;
    // Firmware below this limit is not asked for the set. No serial number has been read then, so
    // the production data is skipped, while the versions and type below still come from the
    // battery object.
    if (fwVersionOf(Module::BATTERY) >= BATTERY_SET_VERSION)
        readWithRetries(
            Module::BATTERY, [this] { return read(Module::BATTERY, *m_batteryParameters); }, 50ms, 2000ms);
    storeBatteryProduction();
    const auto& battery = m_modules.battery;
    if (!battery)
        return;
    putExtra(QStringLiteral("BatteryHwVersion"), QVariant::fromValue<qint32>(battery->getHWVersion()));
    putExtra(QStringLiteral("BatteryFwVersion"), QVariant::fromValue<qint64>(fwVersionOf(Module::BATTERY)));
    // An unknown type is written as NA, so this key is present whenever the battery was connected.
    putExtra(QStringLiteral("BatteryType"), quorra::toString(battery->getType().value_or(quorra::ModuleType::NA)));
    if (const auto v = battery->getBootloaderFWVersion())
        putExtra(QStringLiteral("BatteryBlFwVersion"), QVariant::fromValue<qint64>(static_cast<qint64>(*v)));
}

// A single try without readWithRetries(): restart() and await() do nothing for the IoT device, so
// further rounds would merely repeat the read at once.
void QorSystemReportCollection::readIoT()
{
    if (stateOf(Module::IOT) == ModuleState::APP_CONNECTED)
        read(Module::IOT, *m_ioTParameters);
}

// Decodes the first four characters: two digits counted from 2020, a month letter and the cell
// type. "03C" with day 15 gives 2020 + 3 = 2023, month 67 - 64 = 3, so 15 March 2023. Fewer than
// four characters give none; otherwise the cell type is filled in even when the date is not
// usable.
std::optional<QorSystemReportCollection::BatteryProduction>
QorSystemReportCollection::decodeBatteryProduction(const QString& serialNumber, std::optional<int> day)
{
    if (serialNumber.size() < 4)
        return std::nullopt;
    BatteryProduction result;
    result.cellType = quorra::battery::BatteryCellTypes::valueOf(serialNumber.at(3).unicode());
    bool ok = false;
    const int year = 2020 + serialNumber.left(2).toInt(&ok);
    // "A" has code 65, so "A" to "L" become 1 to 12. Any other character, lower-case letters
    // included, falls outside that range and makes the date invalid.
    const int month = serialNumber.at(2).unicode() - 64;
    const QDate date(year, month, day.value_or(1));
    // The digit tests are needed because toInt() also accepts a sign or a leading space, so "+3"
    // would pass as 3. The date must exist as a whole: day 31 with month letter "B" leaves both
    // date fields unset.
    if (ok && serialNumber.at(0).isDigit() && serialNumber.at(1).isDigit() && date.isValid()) {
        // The battery object gets year and month only, whereas the text includes the day. If no
        // day was read, the text shows day 01. Its month name follows the default locale.
        result.date = quorra::battery::Battery::BatteryProductionDate{year, month};
        result.dateText = QLocale().toString(date, QStringLiteral("dd MMM yyyy"));
    }
    return result;
}

// Writes to two places: the extra data and the shared battery object, where the cell type and date
// stay after this collection is gone. Without a serial number of at least four characters neither
// is touched.
void QorSystemReportCollection::storeBatteryProduction()
{
    const auto serial = textOf(valueOf(m_batteryParameters.get(), BP::SERIAL_NUMBER));
    if (!serial)
        return;
    const auto day = integer(m_batteryParameters.get(), BP::PRODUCTION_DAY);
    const auto production = decodeBatteryProduction(*serial,
                                                    day ? std::optional<int>(static_cast<int>(*day)) : std::nullopt);
    if (!production)
        return;
    if (m_modules.battery) {
        m_modules.battery->setBatteryCellType(production->cellType);
        if (production->date)
            m_modules.battery->setBatteryProductionDate(*production->date);
    }
    putExtra(QStringLiteral("BatteryCellType"), quorra::battery::toString(production->cellType));
    if (production->dateText)
        putExtra(QStringLiteral("BatteryProductionDate"), *production->dateText);
}

// --- live-data snapshot -------------------------------------------------------------------------

std::shared_ptr<core::helpers::QorLiveData> QorSystemReportCollection::liveDataSnapShot() const
{
    // Hands out the object itself, not a copy, so its fields can still change while the snapshot
    // subscribers are registered. The lock only protects the pointer, which collect() replaces.
    std::lock_guard lock(m_mutex);
    return m_liveData;
}

// Returns a copy made under the lock, so the caller can walk through it while a subscriber
// callback stores another value.
QVariantMap QorSystemReportCollection::extraData() const
{
    std::lock_guard lock(m_mutex);
    return m_extraData;
}

// An existing key is overwritten, so the last of several heart-beats counts. The lock is needed
// because the reading steps and the subscriber callbacks may store from different threads.
void QorSystemReportCollection::putExtra(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    m_extraData.insert(key, value);
}

// Each callback turns a received value into its finished report text straight away. Absent modules
// are passed over and their fields are not written. The address of the live-data object is the
// owner key, so m_liveData must not be exchanged before removeSnapshotSubscribers() has run.
void QorSystemReportCollection::subscribeSnapshot()
{
    using namespace quorra;
    using F = core::helpers::QorLiveData::Field;
    using BPr = battery::BatteryProperty;
    using MPr = motor::MotorProperty;
    using TPr = torquesensor::TSProperty;
    using DPr = display::DisplayProperty;
    const std::shared_ptr<core::helpers::QorLiveData> live = liveDataSnapShot();
    const void* owner = live.get();
    const std::shared_ptr<const Settings> settings = m_settings;
    const auto unit = [settings](auto value, Settings::UNIT u) { return T::unit(settings.get(), value, u); };
    // The callbacks share ownership of the live data, and of the settings where units are needed,
    // so one that is still running when the snapshot ends writes into an object that exists.
    const auto set = [live](F field, QString text) { live->set(field, std::move(text)); };

    if (const auto& b = m_modules.battery) {
        b->registerSubscriber<HeartBeat>(owner, BPr::HEART_BEAT(),
                                         [set](const HeartBeat& v) { set(F::batteryStatus, statusName(v)); });
        // Uses a fixed English locale and the computer's local time zone, so this text does not
        // follow the interface language, unlike the production date in decodeBatteryProduction().
        b->registerSubscriber<std::int64_t>(owner, BPr::DATETIME(), [set](const std::int64_t& ms) {
            set(F::batteryDateTime,
                QLocale(QLocale::English)
                    .toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("dd/MM/yyyy , HH:mm:ss")));
        });
        b->registerSubscriber<battery::BatteryTemps>(
            owner, BPr::TEMPERATURES(), [set, unit](const battery::BatteryTemps& v) {
                set(F::temperaturePowerBattery, unit(v.getBatteryBMSBoardTemp(), Settings::UNIT::C));
            });
        b->registerSubscriber<battery::BatteryStatus>(owner, BPr::STATUS(), [set](const battery::BatteryStatus& v) {
            set(F::batteryChargeState, battery::toString(v.getBatteryOpMode()));
        });
        // The field names do not describe these values: batteryDischargeSetState receives the
        // lowest cell voltage, batterydischargeState the output voltage and batterycurrentDevilery
        // the stack voltage. Check what is stored here before using or renaming them.
        b->registerSubscriber<battery::BatteryVoltages>(owner, BPr::VOLTAGES(), [set](const battery::BatteryVoltages& v) {
            set(F::batteryDischargeSetState, T::real(v.getBatteryLowestCellV()) + QStringLiteral(" V"));
            set(F::batteryHighestCellV, T::real(v.getBatteryHighestCellV()) + QStringLiteral(" V"));
            set(F::batterydischargeState, T::real(v.getBatteryOutputV()) + QStringLiteral(" V"));
            set(F::batterycurrentDevilery, T::real(v.getBatteryStackV()) + QStringLiteral(" V"));
        });
        // The state of health passes through getSOHSmoothValue() first, so the stored percentage
        // is not necessarily the one in the battery's message.
        b->registerSubscriber<battery::BatteryChargeHealth>(
            owner, BPr::CHARGE_HEALTH(), [set](const battery::BatteryChargeHealth& v) {
                set(F::batterySOC, T::integer(v.getBatterySoC()) + QStringLiteral(" %"));
                set(F::batterySOH,
                    T::integer(battery::Battery::getSOHSmoothValue(v.getBatterySoH())) + QStringLiteral(" %"));
                set(F::batteryRemainingCapacity, T::real(v.getBatteryRemainingCapacity()) + QStringLiteral(" Ah"));
            });
    }
    // The firmware versions of the IoT device and the gear sensor are taken from their
    // heart-beats, since readings() carries none for them. If no heart-beat arrives during the
    // snapshot, the key is missing.
    if (const auto& iot = m_modules.iot)
        iot->registerSubscriber<HeartBeat>(owner, iot::IoTProperty::HEART_BEAT(), [this, set](const HeartBeat& v) {
            set(F::iotStatus, statusName(v));
            putExtra(QStringLiteral("IOTFWVersion"), QVariant::fromValue<qint64>(static_cast<qint64>(v.fwVersion())));
        });
    if (const auto& gs = m_modules.gearSensor)
        gs->registerSubscriber<HeartBeat>(
            owner, gearsensor::GearSensorProperty::HEART_BEAT(), [this, set](const HeartBeat& v) {
                set(F::gsStatus, statusName(v));
                putExtra(QStringLiteral("GSFWVersion"), QVariant::fromValue<qint64>(static_cast<qint64>(v.fwVersion())));
            });
    if (const auto& m = m_modules.motor) {
        m->registerSubscriber<HeartBeat>(owner, MPr::HEART_BEAT(),
                                         [set](const HeartBeat& v) { set(F::motorStatus, statusName(v)); });
        // batteryRSOC comes from the motor's status message and batterySOC from the battery's own,
        // so the two can differ or be present one without the other.
        m->registerSubscriber<motor::MotorStatus1>(owner, MPr::STATUS_1(), [set, unit](const motor::MotorStatus1& v) {
            set(F::supportLevelSet, motor::toString(v.supportModeState()));
            set(F::batteryRSOC, T::integer(v.RSoc()) + QStringLiteral(" %"));
            set(F::temperatureControlBoard, unit(v.motorMCUTemp(), Settings::UNIT::C));
            set(F::temperaturePowerBoard, unit(v.motorBoardTemp(), Settings::UNIT::C));
        });
        m->registerSubscriber<motor::MotorStatus2>(owner, MPr::STATUS_2(), [set, unit](const motor::MotorStatus2& v) {
            set(F::voltageLogic, T::real(v.motorLowV()) + QStringLiteral(" V"));
            set(F::voltagePower, T::real(v.motorHighV()) + QStringLiteral(" V"));
            set(F::temperatureGearbox, unit(v.gearTemp(), Settings::UNIT::C));
            set(F::powerFactorMotor, T::integer(v.motorPowerFactor()) + QStringLiteral(" %"));
        });
        m->registerSubscriber<motor::MotorStatus3>(owner, MPr::STATUS_3(), [set](const motor::MotorStatus3& v) {
            set(F::bikeDigitallyLocked, T::yesNo(v.digitallyLocked()));
        });
        m->registerSubscriber<motor::MotorStatus4>(owner, MPr::STATUS_4(), [set, unit](const motor::MotorStatus4& v) {
            set(F::bikeSpeed, unit(v.bikeSpeed(), Settings::UNIT::KM_H));
            set(F::motorMachineState, motor::toString(v.motorMachineState()));
        });
        m->registerSubscriber<motor::MotorSpeedSensor>(owner, MPr::SPEED_SENSOR(), [set](const motor::MotorSpeedSensor& v) {
            set(F::ticks, T::integer(v.wheelTicks()));
            set(F::tickLastPeriod, T::rounded(v.wheelAccTickPeriod(), T::TICK_PERIOD_PLACES));
        });
        m->registerSubscriber<motor::MotorDriveStatus>(owner, MPr::DRIVE_STATUS(), [set](const motor::MotorDriveStatus& v) {
            set(F::motorOutputPower, T::real(v.motorPower()) + QStringLiteral(" W"));
            set(F::currentMotor, T::real(v.motorPhaseCurrent()) + QStringLiteral(" A"));
            set(F::torqueMotor, T::real(v.motorTorque()) + QStringLiteral(" Nm"));
            set(F::rpmsMotor, T::integer(v.motorSpeed()) + QStringLiteral(" RPM"));
        });
    }
    if (const auto& ts = m_modules.torqueSensor) {
        ts->registerSubscriber<HeartBeat>(owner, TPr::HEART_BEAT(),
                                          [set](const HeartBeat& v) { set(F::torqueSensorStatus, statusName(v)); });
        // Torque, cadence and the sensor temperature below are stored as bare numbers, whereas the
        // motor's torque text includes its unit.
        ts->registerSubscriber<torquesensor::TorqueCadence>(owner, TPr::TORQUE_CADENCE(),
                                                            [set](const torquesensor::TorqueCadence& v) {
                                                                set(F::torqueUser, T::real(v.getUserTorque()));
                                                                set(F::candenceUser, T::real(v.getCadence()));
                                                            });
        ts->registerSubscriber<torquesensor::TSStatus>(owner, TPr::STATUS(), [set](const torquesensor::TSStatus& v) {
            set(F::temperatureTs, T::real(v.getTemperature()));
        });
    }
    if (const auto& d = m_modules.display) {
        d->registerSubscriber<HeartBeat>(owner, DPr::HEART_BEAT(),
                                         [set](const HeartBeat& v) { set(F::displayStatus, statusName(v)); });
        // lightBrightness receives the ambient light reading, not the brightness of a lamp.
        d->registerSubscriber<display::DisplayStatus>(owner, DPr::STATUS(), [set](const display::DisplayStatus& v) {
            set(F::systemActive, T::yesNo(v.isActive()));
            set(F::lightBrightness, T::real(v.getAmbientLight()) + QStringLiteral(" PWM"));
            set(F::ctrlVoltage, T::real(v.getCtrlVoltage()) + QStringLiteral(" V"));
        });
    }
}

// The three motor waits only give the subscribed messages time to arrive; a field whose message
// does not come stays unwritten. After a stop request, or without a motor latch, the waits return
// at once and the subscribers are removed straight away.
void QorSystemReportCollection::systemLiveDataSnapshot()
{
    subscribeSnapshot();
    for (int i = 0; i < 3; ++i)
        await(Module::MOTOR, SNAPSHOT_WAIT);
    removeSnapshotSubscribers();
}

// Removes by owner key, so subscribers registered on the same modules under another owner, such as
// the page's, are not addressed. It can run again when nothing is registered, which happens when
// the destructor follows a complete snapshot.
void QorSystemReportCollection::removeSnapshotSubscribers()
{
    const void* owner = liveDataSnapShot().get();
    const quorra::QuorraModule* none = nullptr;
    for (quorra::QuorraModule* m : {static_cast<quorra::QuorraModule*>(m_modules.motor.get()),
                                    static_cast<quorra::QuorraModule*>(m_modules.torqueSensor.get()),
                                    static_cast<quorra::QuorraModule*>(m_modules.battery.get()),
                                    static_cast<quorra::QuorraModule*>(m_modules.rangeExtender.get()),
                                    static_cast<quorra::QuorraModule*>(m_modules.display.get()),
                                    static_cast<quorra::QuorraModule*>(m_modules.iot.get()),
                                    static_cast<quorra::QuorraModule*>(m_modules.gearSensor.get())})
        if (m != none)
            m->removeAllSubscribers(owner);
}

// --- event log ----------------------------------------------------------------------------------

std::optional<QList<quorra::eventlog::Log>> QorSystemReportCollection::readEventLog()
{
    // Gives none, with the reason in m_eventLogOmission, when the log cannot be included. A log
    // that was read but has no entries gives an empty list instead, and logRecords() keeps that
    // difference.
    const auto& display = m_modules.display;
    // The reason is translated at the time of collection, so a later change of the interface
    // language does not alter the stored text.
    const auto omitted = [this](const char* key, const char* fallback) {
        m_eventLogOmission = core::helpers::Utilities::getLocalizedString(QLatin1String(key), QLatin1String(fallback));
        return std::nullopt;
    };
    // Cleared first, so that a successful read after a failed one leaves no old reason behind.
    m_eventLogOmission.clear();
    // The role is tested before the display, so a BASIC user gets the role as the reason even when
    // no display is connected.
    if (m_role == core::auth::AuthRoles::BASIC)
        return omitted("qor_prod_info.report_note.log_basic",
                       "Event log not included: reports made with the BASIC role leave it out.");
    if (!display || display->getState() != ModuleState::APP_CONNECTED || !display->getCaNif())
        return omitted("qor_prod_info.report_note.log_no_display",
                       "Event log not included: the display was not connected when the report was made.");
    if (static_cast<std::int64_t>(display->getRawFWVersion()) < quorra::eventlog::LogReader::FIRST_SUPPORTED_FW_VERSION) {
        // The lambda's return value is not used here, because the text still has two places to
        // fill: %1 takes the display's version, or NA if unknown, and %2 the limit written as a
        // version. A translation has to keep both placeholders.
        omitted(
            "qor_prod_info.report_note.log_old_display",
            "Event log not included: the display's firmware %1 is older than %2, the first whose event log can be read.");
        m_eventLogOmission = m_eventLogOmission.arg(
            display->getFWVersion().value_or(QStringLiteral("NA")),
            quorra::VersionUtil::parseVersion(
                display->getType().value_or(quorra::ModuleType::GLIMRA_HUB), quorra::FirmwareType::APP,
                static_cast<std::uint64_t>(quorra::eventlog::LogReader::FIRST_SUPPORTED_FW_VERSION)));
        return std::nullopt;
    }
    const auto can = display->getCaNif();
    QList<quorra::eventlog::Log> logs;
    quorra::eventlog::LogReader reader(can);
    // The callback adds to a local list by reference, so it must not be called after read() has
    // returned.
    reader.read(nullptr, [&logs](const QList<quorra::eventlog::Log>& sector) { logs.append(sector); });
    return core::helpers::QorLogFilter::filterLogsByRole(logs, m_role);
}

// --- hand-over ----------------------------------------------------------------------------------

QStringList QorSystemReportCollection::reportNotes() const
{
    // The language note is decided when the report is generated, the omission text when the data
    // was collected, so after a language change the two notes can be in different languages.
    QStringList notes;
    // The report's texts are fixed in English; a reader of another interface language is told.
    if (core::ServiceGantrelApp::getLocale() != QLatin1String("en"))
        notes << core::helpers::Utilities::getLocalizedString(
            QStringLiteral("qor_prod_info.report_note.language"),
            QStringLiteral("This report is written in English, the language of the report format."));
    // Both conditions are needed: before a collection there is no log but also no reason, and then
    // no note is added.
    if (!m_logMemory && !m_eventLogOmission.isEmpty())
        notes << m_eventLogOmission;
    return notes;
}

// Works without a collection too: with no motor set, valueOf() gets a null pointer and the lookup
// is skipped.
std::optional<QString> QorSystemReportCollection::bikeName() const
{
    return textOf(valueOf(m_motorParameters.get(), MP::BIKE_NAME));
}

std::optional<QString> QorSystemReportCollection::bikeSerialNumber() const
{
    return textOf(valueOf(m_motorParameters.get(), MP::BIKE_SN));
}

// Converts the read sets into the report's typed fields; a value that is missing or of another
// type leaves its field unset. The sets are used without a lock, so call this only when collect()
// is not running.
core::data::QorReportReadings QorSystemReportCollection::readings() const
{
    core::data::QorReportReadings r;
    const Parameters* m = m_motorParameters.get();
    auto& motor = r.motor;
    motor.serialNumber = textOf(valueOf(m, MP::SERIAL_NUMBER));
    motor.deviceType = enumOf<quorra::ModuleType>(valueOf(m, MP::DEVICE_TYPE));
    // The version is assigned only if it was read, so a missing one does not appear as version 0.
    if (const auto v = integer(m, MP::FW_VERSION))
        motor.fwVersion = static_cast<std::uint64_t>(*v);
    motor.hwVersion = integer(m, MP::HARDWARE_VERSION);
    motor.productionDate = dateOf(valueOf(m, MP::PRODUCTION_DATE));
    motor.bikeName = bikeName();
    motor.bikeSerialNumber = bikeSerialNumber();
    motor.oemSerialNumber = integer(m, MP::OEM_SERIAL_NUMBER);
    motor.keySerialNumber = textOf(valueOf(m, MP::BIKE_KEY_SN));
    // This list and the two below use the order AUVEL, MERREN, BRAXO, although the request set
    // names them in varying order. Whoever reads them by position relies on it.
    motor.maxWatt = {integer(m, MP::MAX_POWER_AUVEL), integer(m, MP::MAX_POWER_MERREN), integer(m, MP::MAX_POWER_BRAXO)};
    motor.supportRelationWatts = {integer(m, MP::SUPPORT_RELATION_WATT_AUVEL),
                                  integer(m, MP::SUPPORT_RELATION_WATT_MERREN),
                                  integer(m, MP::SUPPORT_RELATION_WATT_BRAXO)};
    motor.reactivityStartup = {integer(m, MP::RAMP_UP_AUVEL), integer(m, MP::RAMP_UP_MERREN),
                               integer(m, MP::RAMP_UP_BRAXO)};
    motor.wheelCircumferenceOEM = integer(m, MP::WHEEL_CIRCUMFERENCE_OEM);
    motor.wheelCircumference = integer(m, MP::WHEEL_CIRCUMFERENCE);
    motor.wheelCircumferenceMaxAdj = integer(m, MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT);
    motor.maxMotorRPMNoSpeedSensor = integer(m, MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR);
    motor.bikeMaxSpeedOEM = realOf(valueOf(m, MP::BIKE_MAX_SPEED_OEM));
    motor.bikeMaxSpeed = realOf(valueOf(m, MP::BIKE_MAX_SPEED));
    motor.batteryInstalled = boolOf(valueOf(m, MP::BATTERY_INSTALLED));
    motor.enIOT = boolOf(valueOf(m, MP::ENABLE_IOT));
    motor.enGearSensor = boolOf(valueOf(m, MP::ENABLE_GEAR_SENSOR));
    motor.enDigLock = boolOf(valueOf(m, MP::ENABLE_DIGITAL_LOCK));
    motor.lightInstalled = boolOf(valueOf(m, MP::LIGHT_INSTALLED));
    motor.lightDefaultOn = boolOf(valueOf(m, MP::LIGHT_DEFAULT_ON));
    motor.enableOverrun = boolOf(valueOf(m, MP::ENABLE_OVERRUN));
    motor.chainringMaxGear = integer(m, MP::CHAIN_RING_MAX_GEAR);
    motor.chainringMinGear = integer(m, MP::CHAIN_RING_MIN_GEAR);
    motor.cassetteMaxGear = integer(m, MP::CASSETTE_MAX_GEAR);
    motor.cassetteMinGear = integer(m, MP::CASSETTE_MIN_GEAR);
    motor.hubType = enumOf<quorra::motor::GearHubType>(valueOf(m, MP::HUB_TYPE));
    motor.hubMaxGearRatio = realOf(valueOf(m, MP::HUB_MAX_GEAR_RATIO));
    motor.hubMinGearRatio = realOf(valueOf(m, MP::HUB_MIN_GEAR_RATIO));
    motor.bikeMaxGearRatio = realOf(valueOf(m, MP::BIKE_MAX_GEAR_RATIO));
    motor.bikeMinGearRatio = realOf(valueOf(m, MP::BIKE_MIN_GEAR_RATIO));

    const Parameters* d = m_displayParameters.get();
    auto& display = r.display;
    display.serialNumber = textOf(valueOf(d, DP::SERIAL_NUMBER));
    display.deviceType = enumOf<quorra::ModuleType>(valueOf(d, DP::DEVICE_TYPE));
    display.controlType = enumOf<quorra::display::Display::ControlType>(valueOf(d, DP::CONTROL_TYPE));
    if (const auto v = integer(d, DP::FW_VERSION))
        display.fwVersion = static_cast<std::uint64_t>(*v);
    display.hwVersion = integer(d, DP::HARDWARE_VERSION);
    display.productionDate = dateOf(valueOf(d, DP::PRODUCTION_DATE));
    // The cast goes by number, so the report's ControlMapping must keep the same numeric values as
    // the display's.
    if (const auto mapping = enumOf<quorra::display::Display::ControlMapping>(valueOf(d, DP::CONTROL_MAPPING)))
        display.controlMapping = static_cast<core::data::QorReportReadings::ControlMapping>(*mapping);
    if (const auto v = integer(d, DP::ANT_DEVICE_ID))
        display.antDeviceId = static_cast<qint32>(*v);

    const Parameters* b = m_batteryParameters.get();
    r.battery.serialNumber = textOf(valueOf(b, BP::SERIAL_NUMBER));
    r.battery.dischargeRateEvolution = realOf(valueOf(b, BP::DISCHARGE_RATE_EVOLUTION));
    r.battery.totalEnergyThroughput = realOf(valueOf(b, BP::TOTAL_ENERGY_THROUGHPUT));
    r.battery.totalCapacityThroughput = integer(b, BP::TOTAL_CAPACITY_THROUGHPUT);

    // The IoT entry depends on the request set existing, not on a successful read. After collect()
    // it is therefore present even without a device, with its fields empty if nothing was read.
    if (const Parameters* i = m_ioTParameters.get())
        r.iot = core::data::QorReportReadings::IoT{textOf(valueOf(i, IP::SERIAL_NUMBER)), integer(i, IP::SOC)};

    if (const TSParametersMS* ts = m_tsParameters.get()) {
        r.torqueSensor.serialNumber = ts->getSerialNumber();
        if (const auto v = ts->getFirmwareRevision())
            r.torqueSensor.firmwareRevision = static_cast<std::uint64_t>(*v);
        r.torqueSensor.hardwareId = ts->getHardwareID();
    }
    return r;
}

// None means that no log was read, an empty vector that the log had no matching entries. The
// records are independent copies, so they stay valid when a later collect() replaces m_logMemory.
std::optional<std::vector<core::data::QorReportLogRecord>> QorSystemReportCollection::logRecords() const
{
    if (!m_logMemory)
        return std::nullopt;
    std::vector<core::data::QorReportLogRecord> records;
    records.reserve(static_cast<std::size_t>(m_logMemory->size()));
    for (const quorra::eventlog::Log& log : *m_logMemory) {
        core::data::QorReportLogRecord rec;
        rec.codeText = log.getEvent().getCode();
        rec.severity = log.getEvent().getEventSeverity();
        rec.moduleType = log.getEvent().getDeviceType();
        rec.timeMs = log.getDate();
        rec.active = log.isActive();
        rec.fwVersion = log.getDeviceFwVersionString();
        rec.hwVersion = log.getDeviceHwVersion();
        rec.deviceStatus = log.getDeviceStatus();
        rec.bootloaderMode = log.isDeviceInBootloaderMode();
        for (const auto& [name, text] : log.getTelemetryFormatted())
            rec.telemetry.emplace_back(name, text);
        records.push_back(std::move(rec));
    }
    return records;
}

// Takes the readings, extra data and log as they are at the moment of the call; later changes do
// not reach the returned object, which the caller owns. Without settings the constructor that
// takes none is used, so no null pointer is passed on.
std::unique_ptr<core::data::QorDiagnosisReportPDFFile> QorSystemReportCollection::generatePdfSystemReport() const
{
    auto pdf = m_settings
                   ? std::make_unique<core::data::QorDiagnosisReportPDFFile>(readings(), extraData(), logRecords(),
                                                                             m_settings)
                   : std::make_unique<core::data::QorDiagnosisReportPDFFile>(readings(), extraData(), logRecords());
    pdf->setNotes(reportNotes());
    return pdf;
}

// --- texts --------------------------------------------------------------------------------------

QString QorSystemReportCollection::proposedFileName(const QDate& today, const std::optional<QString>& bikeName,
                                                    const std::optional<QString>& bikeSerialNumber)
{
    // The date comes first in the form yyMMdd, so names sort by day. An absent or empty bike name
    // or serial number is left out with its underscore: name "City/2" without a serial number adds
    // just "_City_2" before "_system_report".
    QString name = today.toString(QStringLiteral("yyMMdd")) + QStringLiteral("_VELKO_Quorra");
    for (const auto& segment : {bikeName, bikeSerialNumber})
        if (segment && !segment->isEmpty())
            name += QLatin1Char('_') + fileSafe(*segment);
    return name + QStringLiteral("_system_report");
}

// "report" becomes "report.pdf", while "report.pdf" stays as it is. appended may be null; if
// given, true tells the caller that the returned path is not the one passed in, so a check made on
// the old path does not cover it.
QString QorSystemReportCollection::withPdfSuffix(const QString& path, bool* appended)
{
    const bool add = !path.endsWith(QStringLiteral(".pdf"));
    if (appended)
        *appended = add;
    return add ? path + QStringLiteral(".pdf") : path;
}

} // namespace gantrel::basic::controllers
