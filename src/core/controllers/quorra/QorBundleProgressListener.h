#pragma once
// A bar's progress listener in the Quorra bundle update window: throttles fractions and posts them.
#include "core/controllers/ProgressThrottle.h"
#include "quorra/DeviceRole.h"
#include "utility/ProgressNotifier.h"

#include <mutex>
#include <optional>

namespace gantrel::core::controllers {

class QorBundleUpdateCaller;

// A module's bar (by role), or the download's bar (no role).
class QorBundleProgressListener : public utility::ProgressNotifier
{
public:
    QorBundleProgressListener(QorBundleUpdateCaller& caller, std::optional<quorra::DeviceRole> role);

    void updateProgress(double fraction) override;
    // A module's bar is filled whatever the outcome (its icon tells the result); the download's
    // end changes nothing.
    void updateFinished(bool) override;
    double last() const;

private:
    void post(double fraction);

    QorBundleUpdateCaller& m_caller;
    const std::optional<quorra::DeviceRole> m_role;
    mutable std::mutex m_mutex;
    ProgressThrottle m_throttle;
};

} // namespace gantrel::core::controllers
