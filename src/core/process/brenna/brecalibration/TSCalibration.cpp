/*
 * Runs the unit's own calibration and follows it by polling its live data. The calibration step
 * first waits for the operational state, then requests the calibration, mirrors the unit's
 * sub-state into the process state and judges the result. Problems inside these two phases are
 * stored as errors instead of leaving the step as exceptions, and the stored list decides whether
 * the second phase runs. Each way a run ends leads to goToIdle, which stops the heart-beat,
 * uploads a report if calibrating had begun and sets FINISHED. The current instance sits in one
 * shared slot that init replaces and onDestroy empties.
 */
#include "core/process/brenna/brecalibration/TSCalibration.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/Torvel.h"
#include "core/process/FunctionStep.h"
#include "core/process/brenna/BrennaProcessContext.h"
#include "core/process/brenna/data/TorvelModelRecordSource.h"
#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <array>

namespace gantrel::core::process::brecalibration {

using arvion::ArvionModule;
using E = TSCalibrationError::E;
using InternalState = ArvionModule::InternalState;
using SubState = ArvionModule::UserCalibrationSubState;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Indexed by the position of State, so the order must match the enum: position 3 gives
// WAIT_USER_PEDALING. A new state needs its name at the same place.
constexpr std::array<const char*, 9> kStateNames{"IDLE",
                                                 "WAITING_SYSTEM_STATE",
                                                 "WAIT_PRECONDITIONS",
                                                 "WAIT_USER_PEDALING",
                                                 "WAIT_CONFIRM_MOTOR_RUN",
                                                 "IN_PROGRESS",
                                                 "OFFSET_CHECKING",
                                                 "CALIBRATION_DONE",
                                                 "FINISHED"};

// The process state that follows each sub-state of the unit; NA leaves the state as it is.
struct SubStateRow
{
    SubState subState;
    TSCalibration::State state;
};
constexpr std::array<SubStateRow, 6> kSubStates{{
    {SubState::WAIT_PRECONDITIONS, TSCalibration::State::WAIT_PRECONDITIONS},
    {SubState::WAIT_USER_PEDALING, TSCalibration::State::WAIT_USER_PEDALING},
    {SubState::WAIT_CONFIRM_MOTOR_RUN, TSCalibration::State::WAIT_CONFIRM_MOTOR_RUN},
    {SubState::IN_PROGRESS, TSCalibration::State::IN_PROGRESS},
    {SubState::OFFSET_CHECKING, TSCalibration::State::OFFSET_CHECKING},
    {SubState::DONE, TSCalibration::State::CALIBRATION_DONE},
}};

std::mutex& initMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The slot is read and written only through atomic_load and atomic_store, because getInstance and
// onDestroy reach it without the init mutex.
std::shared_ptr<TSCalibration>& current()
{
    static std::shared_ptr<TSCalibration> instance;
    return instance;
}

// Uses the steady clock, so a change of the system time cannot shorten or stretch a wait. The
// limit itself counts as elapsed.
bool elapsed(Clock::time_point since, milliseconds limit)
{
    return Clock::now() - since >= limit;
}

// The unit's latest live values, taken together under the record's lock.
arvion::torvel::properties::LiveDataValues liveValues(const std::shared_ptr<arvion::torvel::Torvel>& torvel)
{
    // Inside the two phases this exception ends in their catch blocks and is stored as
    // EXIT_BY_USER.
    if (!torvel)
        throw std::runtime_error("no Torvel unit model");
    return torvel->getLiveData().snapshot();
}

InternalState internalStateOf(const arvion::torvel::properties::LiveDataValues& v)
{
    // A value the unit has not delivered reads as NA. The loops that wait for a state keep waiting
    // on it, while the loop that follows the calibration takes it as having left USER_CALIBRATION.
    return v.torvelInternalState.value_or(InternalState::NA);
}

SubState subStateOf(const arvion::torvel::properties::LiveDataValues& v)
{
    return v.userCalibrationSubState.value_or(SubState::NA);
}

bool contains(const std::vector<ArvionModule::UserCalibrationError>& errors, ArvionModule::UserCalibrationError error)
{
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

} // namespace

QString TSCalibration::toString(State state)
{
    return QString::fromLatin1(kStateNames[static_cast<std::size_t>(state)]);
}

// ---- instance ------------------------------------------------------------------------------------

std::shared_ptr<TSCalibration> TSCalibration::init()
{
    return init(Settings());
}

std::shared_ptr<TSCalibration> TSCalibration::init(Settings settings)
{
    // Held across the destroy and the store, so two simultaneous calls cannot both replace the
    // same predecessor. The old process is destroyed before the new one is made; otherwise its
    // late cancel could hit the new one's calibration.
    std::lock_guard lock(initMutex());
    std::shared_ptr<TSCalibration> previous = std::atomic_load(&current());
    if (previous)
        previous->destroy();
    auto made = ProcessBase::create<TSCalibration>(std::move(settings));
    std::atomic_store(&current(), made);
    return made;
}

std::shared_ptr<TSCalibration> TSCalibration::getInstance()
{
    return std::atomic_load(&current());
}

TSCalibration::TSCalibration(Settings settings) : BreProcessBase(nullptr), m_settings(std::move(settings))
{
    setQuiet(true);
}

TSCalibration::~TSCalibration()
{
    // Virtual calls still reach this class's overrides here; in a base class destructor they no
    // longer would.
    shutDown();
}

QString TSCalibration::reportName()
{
    // The UUID keeps two reports made within the same second apart.
    return QStringLiteral("process_") + QString::number(ProcessCodes::code(ProcessCode::BRE_TORQUE_CALIBRATION))
           + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-')
           + QString::number(QDateTime::currentSecsSinceEpoch()) + QStringLiteral(".json");
}

// ---- process hooks -------------------------------------------------------------------------------

std::vector<std::unique_ptr<ProcessStep>> TSCalibration::createSteps()
{
    // The first two steps capture this, so they must not outlive the process.
    std::vector<std::unique_ptr<ProcessStep>> steps;
    steps.push_back(
        std::make_unique<FunctionStep>(STEP_IDLE_START, QStringLiteral("IDLE_START"), [this] { idleStart(); }));
    steps.push_back(
        std::make_unique<FunctionStep>(STEP_CALIBRATION, QStringLiteral("CALIBRATION"), [this] { calibrate(); }));
    steps.push_back(std::make_unique<FunctionStep>(STEP_IDLE_STOP, QStringLiteral("IDLE_STOP"), [] {
        utility::OutputConsole::toStandardOutput(QStringLiteral("IDLE_STOP"));
    }));
    return steps;
}

void TSCalibration::log(const QString& text, LOG_LEVEL level)
{
    const auto& console = getConsole();
    if (!console)
        return;
    if (level == LOG_LEVEL::ERROR)
        console->debugError(text);
    else if (level == LOG_LEVEL::WARNING)
        console->debugWarning(text);
    else
        console->debugMessage(text);
}

// A new process never inherits a calibration left running on the unit.
void TSCalibration::onCreate()
{
    cancelOnUnit();
}

void TSCalibration::onDestroy()
{
    // Set before the stop, so that a run ending because of it finds the flag in goToIdle and does
    // not turn the live data on again.
    m_destroyed.store(true);
    ProcessBase::stopProcess();
    cancelOnUnit();
    // After the stop: a step that had not sent its live-data start yet sends none now.
    endLiveDataAfterStarts([this] { stopLiveDataOnUnit(); });
    auto& instance = current();
    std::shared_ptr<TSCalibration> self = std::atomic_load(&instance);
    // Empties the slot only if it still holds this process, so destroying an older one leaves its
    // successor in place. The local reference keeps this object alive until the function ends.
    if (self.get() == this)
        std::atomic_store(&instance, std::shared_ptr<TSCalibration>());
}

void TSCalibration::onFail()
{
    // Failure, stop and success share one ending, so the heart-beat is stopped and the report
    // considered in each case.
    goToIdle();
}
void TSCalibration::onInterrupted()
{
    goToIdle();
}
void TSCalibration::onSuccess()
{
    goToIdle();
}

void TSCalibration::setState(State state)
{
    // The polling loops call this on each round; without the check, a unit that waits 5 s for
    // pedaling would fire about 50 changes instead of one.
    if (m_currentState.load() == state)
        return;
    // Stored before the change is fired, so a listener that asks for the current state gets the
    // new one.
    m_currentState.store(state);
    log(toString(state), LOG_LEVEL::INFO);
    utility::OutputConsole::toStandardOutput(toString(state));
    fireChanged();
}

// ---- helpers -------------------------------------------------------------------------------------

void TSCalibration::pause(milliseconds duration)
{
    // A stop turns into an exception here, which leaves nested loops at once and is caught at the
    // end of the phase.
    if (!utility::ThisThread::sleepFor(duration))
        throw utility::InterruptedError();
}

// Stored once per kind; a repeat only adds its details.
void TSCalibration::report(E error, const QStringList& details)
{
    reportError(TSCalibrationError(error), details);
}

void TSCalibration::cancelOnUnit()
{
    if (const auto& torvel = getTorvel())
        torvel->cancelUserCalibrationProcess();
}

void TSCalibration::stopLiveDataOnUnit()
{
    if (const auto& torvel = getTorvel())
        torvel->stopLiveData(*this);
}

void TSCalibration::handleLiveData()
{
    // Sets only the states that have a row in the table; WAITING_SYSTEM_STATE and FINISHED come
    // from the run itself.
    const SubState sub = subStateOf(liveValues(getTorvel()));
    for (const SubStateRow& row : kSubStates)
        if (row.subState == sub)
            setState(row.state);
}

// ---- steps ---------------------------------------------------------------------------------------

void TSCalibration::idleStart()
{
    log(QStringLiteral("START"), LOG_LEVEL::INFO);
    // From here on the unit gets the tool's heart-beat every 500 ms.
    if (const auto start = BrennaProcessContext::current().startBreHeartBeat)
        start();
}

void TSCalibration::calibrate()
{
    if (!waitOperational())
        return;
    runUserCalibration();
}

bool TSCalibration::waitOperational()
{
    const Timings& t = m_settings.timings;
    try {
        setState(State::WAITING_SYSTEM_STATE);
        if (!startLiveData()) {
            report(E::TORVEL_BUSY);
        } else {
            const auto since = Clock::now();
            // Pauses before the first look, so at least one poll takes place. With the default
            // timings the limit allows at most about 4500 polls (450000 / 100).
            do {
                pause(t.poll);
                handleLiveData();
            } while (internalStateOf(liveValues(getTorvel())) != InternalState::OPERATIONAL
                     && !elapsed(since, t.operationalLimit));
            if (elapsed(since, t.operationalLimit)) {
                report(E::TORVEL_BUSY);
                cancelOnUnit();
                stopLiveDataOnUnit();
            }
        }
    } catch (...) {
        // The user's stop, or anything else that went wrong; the live data stays on.
        report(E::EXIT_BY_USER);
    }
    // Any stored error counts, so both TORVEL_BUSY and EXIT_BY_USER keep the second phase from
    // starting.
    return getAllErrors().empty();
}

void TSCalibration::runUserCalibration()
{
    const Timings& t = m_settings.timings;
    try {
        pause(t.settle);
        if (!startLiveData()) {
            report(E::TORVEL_BUSY);
        } else {
            // Taken before the request, so the time needed to send it counts towards the 10 s
            // limit.
            const auto since = Clock::now();
            getTorvel()->startUserCalibrationProcess();
            do {
                pause(t.poll);
            } while (internalStateOf(liveValues(getTorvel())) != InternalState::USER_CALIBRATION
                     && !elapsed(since, t.userCalibrationLimit));
            // Asks for the state again and not for the time, so a unit that enters its calibration
            // on the last poll is still followed.
            if (internalStateOf(liveValues(getTorvel())) != InternalState::USER_CALIBRATION) {
                report(E::OPERATION_TIMEOUT);
            } else {
                pause(t.settle);
                // No time limit: the unit ends its calibration, or the user stops it.
                for (;;) {
                    pause(t.poll);
                    handleLiveData();
                    const auto values = liveValues(getTorvel());
                    // DONE is the regular end. A unit that falls back to OPERATIONAL while its
                    // sub-state is still IN_PROGRESS also ends the loop, and is then reported as
                    // CALIBRATION_FAILED with that sub-state as detail.
                    if (subStateOf(values) == SubState::DONE || internalStateOf(values) != InternalState::USER_CALIBRATION)
                        break;
                }
                // The sub-state and the error list come from this one snapshot, so the verdict
                // cannot mix two moments.
                const auto values = liveValues(getTorvel());
                const SubState sub = subStateOf(values);
                if (sub != SubState::DONE) {
                    report(E::CALIBRATION_FAILED, {ArvionModule::name(sub)});
                } else {
                    using Error = ArvionModule::UserCalibrationError;
                    const auto& errors = values.calibrationErrors;
                    // Offset and inclination errors take precedence: together with MOTOR_TIMEOUT
                    // they give only error 6, not 7. A finished calibration with none of the three
                    // adds no error.
                    if (contains(errors, Error::OFFSET_HIGH_AFTER_CALIBRATION)
                        || contains(errors, Error::BIKE_INCLINATION_TOO_MUCH))
                        reportError(TSCalibrationError::calibrationFailed());
                    else if (contains(errors, Error::MOTOR_TIMEOUT))
                        reportError(TSCalibrationError::motorTimeOut());
                }
            }
        }
    } catch (...) {
        report(E::EXIT_BY_USER);
    }
    // Reached on success, failure and stop alike, since the catch above lets nothing through. The
    // unit is told to leave its calibration before its live data is stopped.
    cancelOnUnit();
    stopLiveDataOnUnit();
}

// ---- end of a run --------------------------------------------------------------------------------

data::BreCalibrationReport TSCalibration::getBreCalibrationReport() const
{
    const std::vector<ProcessError> errors = getAllErrors();
    // The record source is a temporary that lives until the end of this statement. That is enough,
    // because BreBikeReport takes the records in its constructor and keeps no reference to the
    // source.
    data::BreCalibrationReport report(data::GantrelReport(),
                                      data::BreBikeReport(*data::TorvelModelRecordSource::fromTorvel(getTorvel())));
    report.setErrorList(errors);
    // Judged by the full list, so a warning that setErrorList drops still makes the run
    // unsuccessful.
    report.setSuccess(errors.empty());
    return report;
}

void TSCalibration::goToIdle()
{
    // The heart-beat task stops before its next beat.
    if (const auto stop = BrennaProcessContext::current().stopBreHeartBeat)
        stop();
    // Compares enum positions: IN_PROGRESS is 5, so a run that ended in WAIT_USER_PEDALING (3)
    // uploads nothing, while one that reached OFFSET_CHECKING (6) does.
    if (m_currentState.load() >= State::IN_PROGRESS) {
        // The unit really began calibrating: its report goes to the object store.
        try {
            if (!m_destroyed.load()) {
                (void)startLiveData();
                // A window that went meanwhile leaves the live data off.
                if (m_destroyed.load())
                    stopLiveDataOnUnit();
            }
            // Asked for before the report is built, because the report takes whatever the model
            // holds at that moment.
            if (const auto& torvel = getTorvel())
                torvel->readTorvelData();
            ProcessReportUpload::Report upload;
            upload.name = reportName();
            upload.content = getBreCalibrationReport().toJsonString();
            // Captures the console and the name by value and not the process, so the callback
            // stays valid if the upload finishes after the process is gone.
            upload.done = [console = getConsole(), name = upload.name](bool uploaded) {
                if (!uploaded && console)
                    console->debugError(QStringLiteral("The calibration report could not be uploaded: ") + name);
            };
            ProcessReportUpload::start(std::move(upload), m_settings.uploader, m_settings.runAsync);
        } catch (...) {
            // The report is not worth failing the end of the run for.
        }
    }
    // Must come last: FINISHED ranks above IN_PROGRESS, so setting it earlier would make the check
    // above pass for every run.
    setState(State::FINISHED);
}

} // namespace gantrel::core::process::brecalibration
