#pragma once
// The progress listener a Torvel update window hands its updater for one bar: called on the
// download or transfer thread, it passes fractions through a ProgressThrottle (falling fractions
// only when they are 0) and posts each one it passes to the window, which shows it on the UI
// thread; once the window is gone it goes quiet. The end of a transfer is only written to
// standard output.
#include "core/controllers/ProgressThrottle.h"
#include "core/controllers/WindowPoster.h"
#include "utility/FirmwareUpdaterNotifier.h"

#include <functional>
#include <memory>
#include <mutex>

namespace gantrel::core::controllers {

class ProgressBarListener : public utility::FirmwareUpdaterNotifier
{
public:
    // `show` runs on the UI thread, only while the window exists.
    ProgressBarListener(std::shared_ptr<WindowPoster> poster, std::function<void(double)> show);

    void updateProgress(double fraction) override;
    void updateFinished(bool complete) override;
    // The next run's bar starts from 0.
    void reset();
    // The last fraction shown.
    double lastNotified() const;

private:
    const std::shared_ptr<WindowPoster> m_poster;
    const std::function<void(double)> m_show;
    mutable std::mutex m_mutex;
    ProgressThrottle m_throttle{ProgressThrottle::Falls::ONLY_TO_ZERO};
};

} // namespace gantrel::core::controllers
