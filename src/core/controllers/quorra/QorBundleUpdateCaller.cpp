/*
 * Stands between the updater and the window, so that reports can arrive on another thread and
 * after the window has gone. State and property changes become tasks queued to the window through
 * post, while progress and results go straight to the listeners handed over at set-up. When a run
 * ends, the closing line is printed here on the reporting thread, whether or not a window is left.
 * One mutex guards the window pointer and another the bundle name.
 */
#include "core/controllers/quorra/QorBundleUpdateCaller.h"

#include "core/controllers/ModuleUpdateWindow.h"
#include "core/controllers/quorra/QorBundleProgressListener.h"
#include "core/controllers/quorra/QorFirmwareBundleUpdateController.h"
#include "utility/PropertyChangeEvent.h"

#include <QStringList>

namespace gantrel::core::controllers {

using process::FWUpdate::QorFWUpdater;
using quorra::DeviceRole;

QorBundleUpdateCaller::QorBundleUpdateCaller(QorFirmwareBundleUpdateController* window,
                                             std::weak_ptr<QorFWUpdater> updater)
    : m_window(window), m_updater(std::move(updater))
{
}

void QorBundleUpdateCaller::setRun(QString bundle)
{
    std::lock_guard lock(m_runMutex);
    m_bundle = std::move(bundle);
}

// Called first in the window's destructor. Taking the mutex waits for a post under way, so once
// this returns nothing more is queued to the window; Qt discards tasks still queued when their
// receiver is destroyed.
void QorBundleUpdateCaller::detach()
{
    std::lock_guard lock(m_mutex);
    m_window = nullptr;
}

void QorBundleUpdateCaller::post(std::function<void(QorFirmwareBundleUpdateController&)> task)
{
    // Held across invokeMethod as well as the test: otherwise the window could be destroyed
    // between the two and the call would use a dangling pointer.
    std::lock_guard lock(m_mutex);
    if (m_window == nullptr)
        return;
    QorFirmwareBundleUpdateController* window = m_window;
    QMetaObject::invokeMethod(
        window, [window, task = std::move(task)] { task(*window); }, Qt::QueuedConnection);
}

void QorBundleUpdateCaller::setListeners(std::map<DeviceRole, std::shared_ptr<QorBundleProgressListener>> modules,
                                         std::shared_ptr<QorBundleProgressListener> download)
{
    m_modules = std::move(modules);
    m_download = std::move(download);
}

void QorBundleUpdateCaller::handleUpdaterState(State state)
{
    if (state == State::FINISHED_SUCCESSFULLY || state == State::FINISHED_WITH_ERROR || state == State::EXITED_BY_USER)
        printClosingLine(state);
    post([state](QorFirmwareBundleUpdateController& window) { window.handleUpdateState(state); });
}

void QorBundleUpdateCaller::propertyChange(const utility::PropertyChangeEvent& event)
{
    if (event.getPropertyName() == utility::Observable::CHANGED)
        post([](QorFirmwareBundleUpdateController& window) { window.busyNoticeReaction(); });
}

void QorBundleUpdateCaller::printClosingLine(State state)
{
    // Only a weak reference is kept, so the caller does not keep the updater alive; with the
    // updater gone there are no results to print.
    const auto updater = m_updater.lock();
    if (!updater)
        return;
    QString what;
    {
        std::lock_guard lock(m_runMutex);
        what = QStringLiteral("bundle ") + m_bundle;
    }
    QStringList modules;
    for (const auto& [role, result] : updater->getResults())
        if (result != QorFWUpdater::FWUpdateResult::NA && result != QorFWUpdater::FWUpdateResult::SKIPPED)
            modules << quorra::toString(role) + QLatin1Char(' ') + QorFWUpdater::toString(result);
    // The line reads "bundle X (role result, role result)", or just "bundle X" when each module
    // was skipped or not applicable.
    if (!modules.isEmpty())
        what += QStringLiteral(" (") + modules.join(QStringLiteral(", ")) + QLatin1Char(')');
    const auto errors = updater->getAllErrors();
    // A run that finished successfully but stored errors is still not printed as a success.
    ModuleUpdateWindow::printClosingLine(
        what, state == State::FINISHED_SUCCESSFULLY && errors.empty(), errors, updater->getEndingErrorCodes(), {},
        state == State::EXITED_BY_USER ? std::optional(QStringLiteral("Exited by user")) : std::nullopt);
}

void QorBundleUpdateCaller::handleDeviceProgress(DeviceRole role, double fraction)
{
    // A role without a listener is ignored. No lock is taken, so the map must not change once a
    // run can report.
    if (const auto it = m_modules.find(role); it != m_modules.end())
        it->second->updateProgress(fraction);
}

void QorBundleUpdateCaller::handleDeviceResult(DeviceRole role, bool success)
{
    if (const auto it = m_modules.find(role); it != m_modules.end())
        it->second->updateFinished(success);
}

void QorBundleUpdateCaller::handleFirmwareDownloadProgress(double fraction)
{
    if (m_download)
        m_download->updateProgress(fraction);
}

void QorBundleUpdateCaller::handleFirmwareDownloadResult(bool success)
{
    if (m_download)
        m_download->updateFinished(success);
}

} // namespace gantrel::core::controllers
