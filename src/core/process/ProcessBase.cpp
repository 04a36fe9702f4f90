#include "core/process/ProcessBase.h"

#include "utility/InterruptedError.h"

#include <algorithm>
#include <map>

namespace gantrel::core::process {

namespace {

// The process whose end hook, on this thread, started its next run.
thread_local const ProcessBase* t_restartedFromEndHook = nullptr;

// The processes started so far that still exist (see stopAllRuns).
struct StartedProcesses
{
    std::mutex mutex;
    std::vector<std::pair<const ProcessBase*, std::weak_ptr<ProcessBase>>> list;
};

// Never destroyed: processes held by static objects go at the program's exit, some after any
// static made later than their holder, and each still takes itself off the list.
StartedProcesses& startedProcesses()
{
    static StartedProcesses* const started = new StartedProcesses;
    return *started;
}

} // namespace

ProcessBase::ProcessBase(helpers::BundlePtr bundle)
    : m_bundle(std::move(bundle)), m_console(utility::OutputConsole::instance())
{
}

ProcessBase::~ProcessBase()
{
    shutDown();
    StartedProcesses& started = startedProcesses();
    std::lock_guard lock(started.mutex);
    std::erase_if(started.list, [this](const auto& entry) { return entry.first == this; });
}

void ProcessBase::completeConstruction()
{
    std::vector<std::unique_ptr<ProcessStep>> steps = createSteps();
    std::erase_if(steps, [](const std::unique_ptr<ProcessStep>& s) { return s == nullptr; });
    if (steps.empty())
        throw std::logic_error("A process needs at least one step");
    std::stable_sort(steps.begin(), steps.end(),
                     [](const auto& a, const auto& b) { return a->getNumber() < b->getNumber(); });
    m_steps = std::move(steps);
    m_currentStep.store(m_steps.front().get());
    onCreate();
}

// --- starting and stopping --------------------------------------------------------------------

bool ProcessBase::startProcess(bool continueOnFailure, const std::vector<std::int32_t>& skip)
{
    return startProcess(continueOnFailure, skip, {});
}

bool ProcessBase::startProcess(bool continueOnFailure, const std::vector<std::int32_t>& skip,
                               const std::function<void()>& prepare)
{
    // One start at a time, from the test of the running flag to the new worker: two starts
    // that meet never both run, and a subclass's run data cannot be overwritten in between.
    std::lock_guard start(m_startMutex);
    {
        std::lock_guard threads(m_threadMutex);
        if (m_shutDown)
            return false;
    }
    bool idle = false;
    if (!m_running.compare_exchange_strong(idle, true)) {
        // The run stays running until its end hooks have returned; only such a hook, on the
        // ending run's own worker, may start the next run (which then takes the flag over).
        if (m_endingWorker.load() != std::this_thread::get_id() || t_restartedFromEndHook == this)
            return false;
        t_restartedFromEndHook = this;
    }
    m_failed.store(false);
    m_stopped.store(false);
    if (prepare) {
        try {
            prepare();
        } catch (...) {
            if (t_restartedFromEndHook == this)
                t_restartedFromEndHook = nullptr; // the ending run clears the flag
            else
                m_running.store(false);
            throw;
        }
    }
    {
        std::lock_guard store(m_storeMutex);
        for (const auto& entry : m_errors.entrySet())
            m_errors.remove(entry.getKey().getKey(), entry.getKey().getValue());
        m_endingCodes.clear();
        m_skip = std::set<std::int32_t>(skip.begin(), skip.end());
    }
    {
        std::lock_guard threads(m_threadMutex);
        m_interruptRequested = false;
        if (m_worker.joinable())
            m_retired.emplace_back(std::move(m_worker), m_workerDone);
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workerDone = done;
        m_worker = utility::WorkerThread("Process", [this, continueOnFailure, done] {
            runSteps(continueOnFailure);
            done->store(true);
        });
    }
    joinRetiredThreads();
    if (std::weak_ptr<ProcessBase> self = weak_from_this(); !self.expired()) {
        StartedProcesses& started = startedProcesses();
        std::lock_guard lock(started.mutex);
        if (std::none_of(started.list.begin(), started.list.end(),
                         [this](const auto& entry) { return entry.first == this; }))
            started.list.emplace_back(this, std::move(self));
    }
    return true;
}

bool ProcessBase::stopAllRuns(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<std::shared_ptr<ProcessBase>> processes;
    {
        StartedProcesses& started = startedProcesses();
        std::lock_guard lock(started.mutex);
        for (const auto& entry : started.list)
            if (std::shared_ptr<ProcessBase> process = entry.second.lock())
                processes.push_back(std::move(process));
    }
    for (const auto& process : processes)
        if (process->isRunning())
            process->stopProcess();
    bool ended = true;
    for (const auto& process : processes) {
        std::unique_lock threads(process->m_threadMutex);
        ended = process->m_runEnded.wait_until(threads, deadline, [&] { return !process->isRunning(); }) && ended;
    }
    return ended;
}

void ProcessBase::joinRetiredThreads()
{
    std::vector<utility::WorkerThread> ended;
    {
        std::lock_guard threads(m_threadMutex);
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            if (it->second && it->second->load() && it->first.id() != std::this_thread::get_id()) {
                ended.push_back(std::move(it->first));
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& thread : ended)
        thread.join();
}

void ProcessBase::stopProcess()
{
    std::lock_guard process(m_processMutex);
    // The stop is stored before the step is interrupted, so that it comes before whatever the
    // interrupted step reports of its own end.
    reportUniqueError(ProcessError::STOPPED_BY_USER());
    {
        std::lock_guard threads(m_threadMutex);
        m_interruptRequested = true;
        if (m_stepThread.joinable())
            m_stepThread.requestStop();
    }
    if (ProcessStep* step = m_currentStep.load())
        step->setStatus(ProcessStep::STEP_STATUS::STOPPED);
    m_stopped.store(true);
    fireChanged();
}

void ProcessBase::shutDown()
{
    std::vector<utility::WorkerThread> threads;
    {
        std::lock_guard lock(m_threadMutex);
        m_shutDown = true;
        m_interruptRequested = true;
        if (m_stepThread.joinable())
            m_stepThread.requestStop();
        if (m_worker.joinable()) {
            m_worker.requestStop();
            threads.push_back(std::move(m_worker));
        }
        for (auto& retired : m_retired)
            threads.push_back(std::move(retired.first));
        m_retired.clear();
    }
    for (auto& thread : threads) {
        if (thread.id() == std::this_thread::get_id()) {
            // Shut down from inside its own run (a hook): keep the handle; the destructor of
            // the process, or a later shutDown, joins it.
            std::lock_guard lock(m_threadMutex);
            m_retired.emplace_back(std::move(thread), nullptr);
            continue;
        }
        thread.join();
    }
}

void ProcessBase::destroy()
{
    onDestroy();
    std::vector<std::pair<std::shared_ptr<utility::Observable>, std::function<void()>>> observations;
    {
        std::lock_guard lock(m_observationMutex);
        observations.swap(m_observations);
    }
    for (const auto& [source, action] : observations)
        source->removePropertyChangeListener(static_cast<const utility::PropertyChangeListener*>(this));
}

// --- the step loop ----------------------------------------------------------------------------

void ProcessBase::runSteps(bool continueOnFailure)
{
    using Status = ProcessStep::STEP_STATUS;
    for (const auto& step : m_steps) {
        step->setStatus(Status::NA);
        step->setResult(StepResult{});
    }
    bool carryOn = continueOnFailure;
    for (const auto& step : m_steps) {
        bool skipped;
        {
            std::lock_guard store(m_storeMutex);
            skipped = m_skip.count(step->getNumber()) != 0;
        }
        if (skipped) {
            step->setStatus(Status::SKIPPED);
            fireChanged();
            continue;
        }
        m_currentStep.store(step.get());
        step->setStatus(Status::ONGOING);
        fireChanged();

        runStep(*step);

        bool stepFailed = false;
        {
            std::lock_guard store(m_storeMutex);
            const auto entries = m_errors.entrySet();
            bool stoppedByUser = false;
            bool ends = false;
            for (const auto& entry : entries) {
                const ProcessError& error = entry.getValue();
                stoppedByUser = stoppedByUser || error.getErrorNumber() == 0;
                ends = ends || error.getLevel() == ProcessError::ErrorLevel::SEVERE || error.getErrorNumber() == 1;
                stepFailed = stepFailed || (entry.getKey().getValue() == step->getNumber() && error.failsStep());
            }
            if (stoppedByUser)
                m_stopped.store(true);
            carryOn = carryOn && !ends;
        }
        if (stepFailed)
            m_failed.store(true);
        step->setStatus(m_stopped.load() ? Status::STOPPED : stepFailed ? Status::FAILED : Status::PASSED);
        fireChanged();

        if (m_stopped.load())
            break;
        if (m_failed.load() && !carryOn)
            break;
    }
    // Still running while the end hooks run: a start from elsewhere is refused until the run
    // has ended, so a new run never overlaps the old one's end.
    m_endingWorker.store(std::this_thread::get_id());
    try {
        if (m_stopped.load())
            onInterrupted();
        else if (m_failed.load())
            onFail();
        else
            onSuccess();
    } catch (const std::exception& e) {
        if (m_console)
            m_console->printError(QStringLiteral("Process end hook failed: ") + QString::fromStdString(e.what()));
    } catch (...) {
        if (m_console)
            m_console->printError(QStringLiteral("Process end hook failed"));
    }
    // Only this run's mark: a next run started by the hook may be ending already.
    std::thread::id self = std::this_thread::get_id();
    m_endingWorker.compare_exchange_strong(self, std::thread::id());
    if (t_restartedFromEndHook == this) {
        t_restartedFromEndHook = nullptr; // the next run, started by a hook, holds the flag now
    } else {
        std::lock_guard threads(m_threadMutex);
        m_running.store(false);
        m_runEnded.notify_all();
    }
    fireChanged();
}

void ProcessBase::runStep(ProcessStep& step)
{
    std::unique_lock threads(m_threadMutex);
    if (m_shutDown) {
        threads.unlock();
        storeThrown(nullptr, true, QStringLiteral("interrupted"));
        return;
    }
    m_stepDone = false;
    m_stepThread = utility::WorkerThread("Process step", [this, &step] {
        try {
            step.run();
        } catch (const utility::InterruptedError& e) {
            storeThrown(nullptr, true, QString::fromStdString(e.what()));
        } catch (const ProcessError& e) {
            storeThrown(&e, false, e.toString());
        } catch (const std::exception& e) {
            storeThrown(nullptr, false, QString::fromStdString(e.what()));
        } catch (...) {
            storeThrown(nullptr, false, QStringLiteral("unknown exception"));
        }
        std::lock_guard done(m_threadMutex);
        m_stepDone = true;
        m_stepDoneChanged.notify_all();
    });
    // A stop that came between two steps interrupts this one at its first wait.
    if (m_interruptRequested)
        m_stepThread.requestStop();
    // The lock is free while the step runs, so that stopProcess can interrupt it; the body has
    // ended once it reports done, so the join under the lock is immediate.
    m_stepDoneChanged.wait(threads, [this] { return m_stepDone; });
    m_stepThread.join();
    m_stepThread = utility::WorkerThread();
}

void ProcessBase::storeThrown(const ProcessError* processError, bool interrupted, const QString& what)
{
    if (interrupted)
        reportUniqueError(ProcessError::STOPPED_BY_USER());
    else if (processError)
        reportError(*processError);
    else
        reportUniqueError(ProcessError::UNKNOWN_ERROR());
    if (m_quiet.load())
        return;
    if (m_console)
        m_console->printError(what);
    utility::OutputConsole::toStandardError(what);
}

// --- the error store --------------------------------------------------------------------------

void ProcessBase::reportError(const ProcessError& error, const QStringList& details)
{
    std::optional<QString> echo;
    {
        std::lock_guard store(m_storeMutex);
        ProcessStep* current = m_currentStep.load();
        const std::int32_t stepNumber = current ? current->getNumber() : 0;
        if (std::optional<ProcessError> stored = m_errors.get(error.getGlobalCode(), stepNumber)) {
            if (!details.isEmpty()) {
                stored->addToDetails(details);
                m_errors.put(error.getGlobalCode(), stepNumber, std::move(*stored));
            }
            return;
        }
        if (!m_quiet.load())
            echo = error.toString();
        ProcessError copy = error;
        copy.addToDetails(details);
        m_errors.put(error.getGlobalCode(), stepNumber, std::move(copy));
    }
    // Echoed outside the store's lock, so that a log() of the process may read the store.
    if (echo)
        printMessage(*echo, error.failsStep(), ALL_CHANNELS);
}

void ProcessBase::reportUniqueError(const ProcessError& error, const QStringList& details)
{
    std::lock_guard store(m_storeMutex);
    reportUniqueErrorLocked(error, details);
}

void ProcessBase::reportEndingError(const ProcessError& error, const QStringList& details)
{
    std::lock_guard store(m_storeMutex);
    reportUniqueErrorLocked(error, details);
    // The code under which the error number is stored (an earlier report of the number wins).
    for (const auto& entry : m_errors.entrySet())
        if (entry.getValue().getErrorNumber() == error.getErrorNumber())
            m_endingCodes.insert(entry.getKey().getKey());
}

std::set<QString> ProcessBase::getEndingErrorCodes() const
{
    std::lock_guard store(m_storeMutex);
    return m_endingCodes;
}

void ProcessBase::reportUniqueErrorLocked(const ProcessError& error, const QStringList& details)
{
    for (const auto& entry : m_errors.entrySet()) {
        if (entry.getValue().getErrorNumber() != error.getErrorNumber())
            continue;
        if (!details.isEmpty()) {
            ProcessError stored = entry.getValue();
            stored.addToDetails(details);
            m_errors.put(entry.getKey().getKey(), entry.getKey().getValue(), std::move(stored));
        }
        return;
    }
    ProcessStep* current = m_currentStep.load();
    ProcessError copy = error;
    copy.addToDetails(details);
    m_errors.put(error.getGlobalCode(), current ? current->getNumber() : 0, std::move(copy));
}

std::vector<ProcessError> ProcessBase::getAllErrors() const
{
    // A code stored under several steps is returned once: the entry of the earliest step.
    std::map<QString, std::pair<std::int32_t, ProcessError>> byCode;
    {
        std::lock_guard store(m_storeMutex);
        for (const auto& entry : m_errors.entrySet()) {
            const std::int32_t step = entry.getKey().getValue();
            auto it = byCode.find(entry.getKey().getKey());
            if (it == byCode.end())
                byCode.emplace(entry.getKey().getKey(), std::make_pair(step, entry.getValue()));
            else if (step < it->second.first)
                it->second = std::make_pair(step, entry.getValue());
        }
    }
    std::vector<ProcessError> errors;
    errors.reserve(byCode.size());
    for (auto& [code, kept] : byCode)
        errors.push_back(std::move(kept.second));
    return errors;
}

// --- messages, observations --------------------------------------------------------

void ProcessBase::printMessage(const QString& text, bool isError, int channels)
{
    if (isError) {
        if (channels & CHANNEL_STANDARD)
            utility::OutputConsole::toStandardError(text);
        if ((channels & CHANNEL_CONSOLE) && m_console)
            m_console->printError(text);
        if (channels & CHANNEL_LOG)
            log(text, LOG_LEVEL::ERROR);
    } else {
        if (channels & CHANNEL_STANDARD)
            utility::OutputConsole::toStandardOutput(text);
        if (channels & CHANNEL_LOG)
            log(text, LOG_LEVEL::INFO);
        if ((channels & CHANNEL_CONSOLE) && m_console)
            m_console->printMessage(text);
    }
}

void ProcessBase::observe(const std::shared_ptr<utility::Observable>& source, std::function<void()> action)
{
    if (!source || !action)
        return;
    {
        std::lock_guard lock(m_observationMutex);
        for (auto& [observed, existing] : m_observations) {
            if (observed == source) {
                existing = std::move(action);
                return;
            }
        }
        m_observations.emplace_back(source, std::move(action));
    }
    source->addPropertyChangeListener(std::static_pointer_cast<utility::PropertyChangeListener>(
        std::static_pointer_cast<utility::Observer>(shared_from_this())));
}

void ProcessBase::update(utility::Observable& source)
{
    std::function<void()> action;
    {
        std::lock_guard lock(m_observationMutex);
        for (const auto& [observed, registered] : m_observations)
            if (observed.get() == &source)
                action = registered;
    }
    if (action)
        action();
}

} // namespace gantrel::core::process
