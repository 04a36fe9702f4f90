#include "connectivity/ModuleCore.h"

#include "connectivity/CANMessage.h"
#include "connectivity/CANif.h"
#include "connectivity/ModuleConsole.h"

namespace gantrel::connectivity {

ModuleCore::ModuleCore(std::string threadName, QString roleText)
    : m_roleText(std::move(roleText))
    , m_tasks(std::move(threadName), [this](const char *what) { reportHookFailure("background task", what); })
{
}

// The family's base shuts the module down in its own destructor, while its hooks still exist.
ModuleCore::~ModuleCore() = default;

std::shared_ptr<CANif> ModuleCore::getCANIf() const
{
    std::lock_guard lock(m_ifMutex);
    return m_canIf;
}

std::int64_t ModuleCore::now() const
{
    return m_clock ? m_clock() : CANMessage::currentTimeMillis();
}

bool ModuleCore::runTask(std::function<void()> task)
{
    return m_tasks.runTask(std::move(task));
}

bool ModuleCore::waitUntilQuiet(std::chrono::milliseconds timeout)
{
    return m_tasks.waitUntilIdle(timeout);
}

void ModuleCore::shutDown()
{
    // One call at a time does the work, and every step of it is safe to repeat: a call made
    // while another is under way waits for it, so that its caller (create()'s deleter) never
    // goes on while the first still joins the module's threads, and a later call joins what an
    // earlier one on the module's own thread had to leave. A call from one of the module's own
    // threads, which the call under way may be joining, does not wait: it returns at once.
    std::unique_lock once(m_shutDownMutex, std::defer_lock);
    if (!m_tasks.onOwnThread())
        once.lock();
    else if (!once.try_lock())
        return;
    {
        std::lock_guard bind(m_bindMutex);
        m_shutDown = true;
        std::shared_ptr<CANif> canIf;
        {
            std::lock_guard lock(m_ifMutex);
            canIf = std::exchange(m_canIf, nullptr);
        }
        if (canIf)
            unbindListeners(canIf);
        bindBootloader(nullptr);
    }
    stopParts();
    m_tasks.shutDown();
    forgetListening();
    // Last: a task still finishing above may have published.
    m_properties.close();
}

void ModuleCore::setCANIf(std::shared_ptr<CANif> canIf)
{
    std::lock_guard bind(m_bindMutex);
    if (m_shutDown)
        return;
    const auto old = getCANIf();
    if (old == canIf)
        return;
    if (old) {
        // The pointer goes first, as in shutDown(), so that a listener added late sees it gone.
        {
            std::lock_guard lock(m_ifMutex);
            m_canIf.reset();
        }
        unbindListeners(old);
        forgetListening();
        m_tracker.forget();
    }
    updateConnected();
    {
        std::lock_guard lock(m_ifMutex);
        m_canIf = canIf;
    }
    if (canIf)
        bindListeners(canIf);
    bindBootloader(canIf);
    updateConnected();
}

bool ModuleCore::evaluateState(bool linkUp, std::int64_t windowMs)
{
    return m_tracker.evaluate(linkUp, now(), windowMs, [this](const ConnectionTracker::Change &change) {
        m_tasks.post([this, change] { runTransition(change.oldState, change.newState); });
    });
}

// Runs on the serial executor, one change at a time, in the order the changes were claimed.
void ModuleCore::runTransition(ModuleState oldState, ModuleState newState)
{
    enterState(oldState, newState);
    const QString mode = newState == ModuleState::APP_CONNECTED    ? QStringLiteral("normal")
                         : newState == ModuleState::TEST_CONNECTED ? QStringLiteral("test")
                                                                   : QStringLiteral("bootloader");
    logInfo(m_roleText + QStringLiteral(" is now ")
            + (newState == ModuleState::DISCONNECTED ? QStringLiteral("disconnected")
                                                     : QStringLiteral("connected in ") + mode + QStringLiteral(" mode.")));
    // A failing hook is reported; the remaining actions of the change still run.
    try {
        handleStateChange(oldState, newState);
    } catch (const std::exception &e) {
        reportHookFailure("handleStateChange", e.what());
    } catch (...) {
        reportHookFailure("handleStateChange", nullptr);
    }
    announceState(oldState, newState);
}

void ModuleCore::reportHookFailure(const char *hook, const char *what)
{
    logError(m_roleText + QStringLiteral(": ") + QString::fromLatin1(hook) + QStringLiteral(" failed: ")
             + (what ? QString::fromUtf8(what) : QStringLiteral("null")));
}

void ModuleCore::logDispatchError(const char *what)
{
    debugError(QStringLiteral("Error dispatching property: ") + (what ? QString::fromUtf8(what) : QStringLiteral("null")));
}

// --- console lines --------------------------------------------------------------------------

void ModuleCore::debugError(const QString &text)
{
    ModuleConsole::debugError(text);
}

void ModuleCore::debugInfo(const QString &text)
{
    ModuleConsole::debugInfo(text);
}

void ModuleCore::debugWarning(const QString &text)
{
    ModuleConsole::debugWarning(text);
}

void ModuleCore::logError(const QString &text)
{
    ModuleConsole::logError(text);
}

void ModuleCore::logInfo(const QString &text)
{
    ModuleConsole::logInfo(text);
}

} // namespace gantrel::connectivity
