#pragma once
// Base of the Brenna step processes: the step process base with the Torvel unit's model as it
// was when the process was made (none without a unit model), and the start of the unit's live
// data from a step.
#include "core/process/ProcessBase.h"

#include <memory>
#include <mutex>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::core::process {

class BreProcessBase : public ProcessBase
{
public:
    // Asks the Torvel unit to start its live data and waits for its answer; false when the
    // request fails or no unit model offers it. A stop of the calling step throws
    // utility::InterruptedError, before the request goes out when the stop came first.
    bool startLiveData();
    // Runs stop (the end of the unit's live data) while no step can send a start: a step that
    // was stopped before it sends none, so a stop sent after interrupting the run stays last.
    template <class F>
    void endLiveDataAfterStarts(F&& stop)
    {
        std::lock_guard lock(m_liveDataStartMutex);
        stop();
    }

    const std::shared_ptr<arvion::torvel::Torvel>& getTorvel() const { return m_torvel; }

protected:
    explicit BreProcessBase(helpers::BundlePtr bundle);

private:
    std::shared_ptr<arvion::torvel::Torvel> m_torvel;
    std::mutex m_liveDataStartMutex; // a step's check of its stop and its live-data start, as one
};

} // namespace gantrel::core::process
