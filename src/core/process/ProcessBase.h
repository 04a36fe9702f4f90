#pragma once
// Base of every long device operation run as numbered steps on a worker thread of its own
// (firmware updaters, calibrations, the motor flash fix): the ordered steps, the steps to
// skip, the store of process errors, the stop, and the "changed" notice a window listens to.
//
// A concrete process supplies its steps (createSteps), its log line and its hooks. It is made
// with ProcessBase::create<P>(...), which runs createSteps and onCreate once the object is
// complete (a second construction phase), and its destructor calls shutDown() first, so that
// no run reaches a half-destroyed process.
//
// Threads: each start runs the step loop on a new worker thread; each step's run() executes
// on a step thread of that run, which stopProcess interrupts through its stop token, so every
// wait of the step (latches, ThisThread::sleepFor, device answers) ends at once with
// utility::InterruptedError. The end hooks run on the worker after the step thread has ended,
// free of that interruption, so they may still talk to the bike; the run counts as running
// until they have returned (only an end hook may start the next run). "changed" (old value false,
// new value true, no detail) is fired on the worker, and on the caller's thread by
// stopProcess; listeners hand control updates to the UI thread themselves. Processes owned by a
// shared_ptr (create) are known process-wide from their first start until they go, so the
// program's end can stop every run still going (stopAllRuns).
// Locks, always in this order: the start lock or the process lock, then the error store's,
// then the thread handles'.
#include "core/helpers/MessageBundle.h"
#include "core/process/LOG_LEVEL.h"
#include "core/process/ProcessError.h"
#include "core/process/ProcessStep.h"
#include "utility/ConcurrentBiKeyHashMap.h"
#include "utility/Observable.h"
#include "utility/Observer.h"
#include "utility/OutputConsole.h"
#include "utility/WorkerThread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace gantrel::core::process {

class ProcessBase : public utility::Observable, public utility::Observer, public std::enable_shared_from_this<ProcessBase>
{
public:
    // Echo channels of printMessage.
    static constexpr int CHANNEL_STANDARD = 1;
    static constexpr int CHANNEL_LOG = 2;
    static constexpr int CHANNEL_CONSOLE = 4;
    static constexpr int ALL_CHANNELS = 7;

    // Makes a process and completes it: createSteps (sorted by number, stable), the first step
    // as current step, then onCreate.
    template <typename P, typename... Args>
    static std::shared_ptr<P> create(Args&&... args)
    {
        auto process = std::make_shared<P>(std::forward<Args>(args)...);
        static_cast<ProcessBase&>(*process).completeConstruction();
        return process;
    }

    ~ProcessBase() override;

    // Starts a run on a new worker thread and returns at once; false (and nothing changes)
    // while a run is going on, its end hooks included (a start from an end hook itself runs). The skip numbers replace the previous run's.
    bool startProcess(bool continueOnFailure, const std::vector<std::int32_t>& skip = {});
    // The user's stop: interrupts the running step, marks the current step STOPPED, stores
    // "Stopped by user" once and fires. Also while idle; the next start clears it.
    void stopProcess();
    // Detaches the process from its window: onDestroy, then every observation ends.
    void destroy();
    // Ends a run for good: stops it and waits for its threads. Concrete destructors call it.
    void shutDown();
    // The program's end: every process with a run going is stopped as by stopProcess (its step
    // interrupted, its end hooks run on its worker), and their runs are awaited until they have
    // ended or `bound` has passed. True when no run of them is left. Not from a process's thread.
    static bool stopAllRuns(std::chrono::milliseconds bound);

    // All stored errors, one per global code, ascending by global code.
    std::vector<ProcessError> getAllErrors() const;
    // Stores an error of the current step once per global code; a repeat adds its details.
    void reportError(const ProcessError& error, const QStringList& details = {});
    // Stores an error once per error number, under any step; a repeat adds its details.
    void reportUniqueError(const ProcessError& error, const QStringList& details = {});
    // Stores an error as reportUniqueError does and marks it as the one that ended its module's
    // work in this run, so that a window shows it as an error whatever its level. The marks go
    // with the stored errors at the next start.
    void reportEndingError(const ProcessError& error, const QStringList& details = {});
    // The global codes of the errors marked as ending a module's work in this run.
    std::set<QString> getEndingErrorCodes() const;

    // Echoes a message on the channels set (CHANNEL_*).
    void printMessage(const QString& text, bool isError, int channels);

    // The observer's reaction: runs the action observe() registered for the source, if any.
    void update(utility::Observable& source) override;
    // Runs action whenever source announces "changed" (until destroy).
    void observe(const std::shared_ptr<utility::Observable>& source, std::function<void()> action);

    // --- state, readable from any thread -------------------------------------------------------
    const std::vector<std::unique_ptr<ProcessStep>>& getSteps() const { return m_steps; }
    ProcessStep* getCurrentStep() const { return m_currentStep.load(); }
    bool isRunning() const { return m_running.load(); }
    bool isFailed() const { return m_failed.load(); }
    bool isStopped() const { return m_stopped.load(); }
    bool isQuiet() const { return m_quiet.load(); }

    const helpers::BundlePtr& getBundle() const { return m_bundle; }

protected:
    explicit ProcessBase(helpers::BundlePtr bundle);

    // Starts like startProcess, running prepare inside the guarded start (after the running
    // flag is taken, before the reset), so a subclass sets its own run data without a second
    // start overwriting it.
    bool startProcess(bool continueOnFailure, const std::vector<std::int32_t>& skip,
                      const std::function<void()>& prepare);

    virtual std::vector<std::unique_ptr<ProcessStep>> createSteps() = 0;
    virtual void log(const QString& text, LOG_LEVEL level) = 0;
    virtual void onCreate() = 0;
    virtual void onDestroy() = 0;
    virtual void onFail() = 0;
    virtual void onInterrupted() = 0;
    virtual void onSuccess() = 0;

    // Quiet processes echo no errors (set in the constructor).
    void setQuiet(bool quiet) { m_quiet.store(quiet); }
    const std::shared_ptr<utility::OutputConsole>& getConsole() const { return m_console; }

private:
    using ErrorStore = utility::ConcurrentBiKeyHashMap<QString, std::int32_t, ProcessError>;

    void completeConstruction();
    void runSteps(bool continueOnFailure);
    // Runs one step's run() on a step thread and turns whatever it throws into stored errors.
    void runStep(ProcessStep& step);
    void storeThrown(const ProcessError* processError, bool interrupted, const QString& what);
    void reportUniqueErrorLocked(const ProcessError& error, const QStringList& details);
    void joinRetiredThreads();

    helpers::BundlePtr m_bundle;
    std::shared_ptr<utility::OutputConsole> m_console;

    std::vector<std::unique_ptr<ProcessStep>> m_steps;
    std::atomic<ProcessStep*> m_currentStep{nullptr};

    std::mutex m_startMutex;             // one whole start at a time
    std::recursive_mutex m_processMutex; // stopProcess; re-entrant, so a listener of its "changed" may stop again
    mutable std::mutex m_storeMutex;     // compound operations on the error store and the skip set
    ErrorStore m_errors;
    std::set<QString> m_endingCodes;
    std::set<std::int32_t> m_skip;

    std::atomic<bool> m_running{false};
    // The worker of a run whose end hooks are running (none otherwise).
    std::atomic<std::thread::id> m_endingWorker{};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_quiet{false};

    std::mutex m_threadMutex; // the thread handles below
    bool m_interruptRequested = false;
    bool m_stepDone = false;
    std::condition_variable m_stepDoneChanged;
    std::condition_variable m_runEnded; // m_running turned false
    bool m_shutDown = false;
    utility::WorkerThread m_worker;
    utility::WorkerThread m_stepThread;
    // Workers of earlier runs, with a flag each that turns true when the run's body has ended;
    // they are joined once ended, or by shutDown.
    std::shared_ptr<std::atomic<bool>> m_workerDone;
    std::vector<std::pair<utility::WorkerThread, std::shared_ptr<std::atomic<bool>>>> m_retired;

    std::mutex m_observationMutex;
    std::vector<std::pair<std::shared_ptr<utility::Observable>, std::function<void()>>> m_observations;
};

} // namespace gantrel::core::process
