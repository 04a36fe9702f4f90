#include "core/controllers/quorra/QorBundleProgressListener.h"

#include "core/controllers/quorra/QorBundleUpdateCaller.h"
#include "core/controllers/quorra/QorFirmwareBundleUpdateController.h"

#include <QProgressBar>

namespace gantrel::core::controllers {

using quorra::DeviceRole;

QorBundleProgressListener::QorBundleProgressListener(QorBundleUpdateCaller& caller, std::optional<DeviceRole> role)
    : m_caller(caller), m_role(role)
{
}

void QorBundleProgressListener::updateProgress(double fraction)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_throttle.pass(fraction))
            return;
    }
    post(fraction);
}

void QorBundleProgressListener::updateFinished(bool)
{
    if (m_role)
        post(1.0);
}

double QorBundleProgressListener::last() const
{
    std::lock_guard lock(m_mutex);
    return m_throttle.last();
}

void QorBundleProgressListener::post(double fraction)
{
    const std::optional<DeviceRole> role = m_role;
    m_caller.post([role, fraction](QorFirmwareBundleUpdateController& window) {
        if (!role) {
            window.setBar(window.m_download, fraction);
        } else if (QorFirmwareBundleUpdateController::RowControls* row = window.rowOf(*role)) {
            window.setBar(row->bar, fraction);
        }
    });
}

} // namespace gantrel::core::controllers
