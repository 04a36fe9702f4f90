#pragma once
// The Brenna calibration process on a Torvel model whose link runs to a simulated unit, with
// shortened waits: the process context hands the model, its live-data start and a recorded
// heart-beat; reports go to a recording uploader, run at once on the process's thread.
#include "core/process/brenna/BrennaProcessContext.h"
#include "core/process/brenna/brecalibration/TSCalibration.h"
#include "support/arvion/CalibrationLiveData.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/utility/Eventually.h"
#include "utility/PropertyChangeListener.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::test::brecalibration {

using core::process::brecalibration::TSCalibration;

class BreCalibrationBench
{
public:
    struct Upload
    {
        QString content;
        QString name;
    };
    // One change of the process's state (out of IDLE): the state, and whether the heart-beat was on.
    struct Change
    {
        TSCalibration::State state;
        bool heartBeat;
    };

    static TSCalibration::Timings shortTimings()
    {
        using std::chrono::milliseconds;
        TSCalibration::Timings t;
        t.poll = milliseconds(10);
        t.operationalLimit = milliseconds(400);
        t.settle = milliseconds(20);
        t.userCalibrationLimit = milliseconds(300);
        return t;
    }

    // The unit's software version: from 2.23 on it calibrates itself.
    // Reads the unit does not answer (the report's read-out) hold the queue for a short time only.
    static ::gantrel::arvion::torvel::usb::USBCommunicator::Timings linkTimings()
    {
        ::gantrel::arvion::torvel::usb::USBCommunicator::Timings t;
        t.answer = std::chrono::milliseconds(150);
        return t;
    }

    explicit BreCalibrationBench(double softwareVersion = 2.23) : m_link(softwareVersion, linkTimings())
    {
        core::process::BrennaProcessContext::Providers p;
        std::shared_ptr<::gantrel::arvion::torvel::Torvel> torvel(std::shared_ptr<::gantrel::arvion::torvel::Torvel>{},
                                                                  &m_link.torvel());
        p.torvel = [torvel] { return torvel; };
        p.startTorvelLiveData = [torvel](const QString& requester) { return torvel->startLiveData(requester); };
        p.startBreHeartBeat = [this] {
            m_heartBeat.store(true);
            ++m_heartBeatStarts;
        };
        p.stopBreHeartBeat = [this] { m_heartBeat.store(false); };
        core::process::BrennaProcessContext::install(std::move(p));
    }

    ~BreCalibrationBench()
    {
        if (auto instance = TSCalibration::getInstance()) {
            instance->destroy();
            instance->shutDown();
        }
        core::process::BrennaProcessContext::resetForTesting();
    }

    TSCalibration::Settings settings()
    {
        TSCalibration::Settings s;
        s.timings = shortTimings();
        s.uploader = [this](const QString& content, const QString& name) {
            std::lock_guard lock(m_mutex);
            m_uploads.push_back({content, name});
            return true;
        };
        s.runAsync = [](std::function<void()> task) { task(); };
        return s;
    }

    // A fresh current process, observed: every change is recorded, and the hands-off
    // confirmation goes to the unit when the unit waits for it (as the window's CONTINUE does)
    // unless confirm is off.
    std::shared_ptr<TSCalibration> makeProcess(bool confirm = true) { return makeProcess(settings(), confirm); }
    std::shared_ptr<TSCalibration> makeProcess(TSCalibration::Settings s, bool confirm)
    {
        auto process = TSCalibration::init(std::move(s));
        if (!m_recording)
            return process;
        std::weak_ptr<TSCalibration> weak = process;
        m_watcher =
            utility::PropertyChangeListener::fromFunction([this, weak, confirm](const utility::PropertyChangeEvent&) {
                auto p = weak.lock();
                if (!p)
                    return;
                const auto state = p->getCurrentState();
                if (state == TSCalibration::State::IDLE)
                    return;
                {
                    std::lock_guard lock(m_mutex);
                    if (!m_changes.empty() && m_changes.back().state == state)
                        return;
                    m_changes.push_back({state, m_heartBeat.load()});
                }
                if (confirm && state == TSCalibration::State::WAIT_CONFIRM_MOTOR_RUN)
                    m_link.torvel().sendHandFreeConfirmationUserCalibrationProcess();
            });
        process->addPropertyChangeListener(m_watcher);
        return process;
    }

    // Ends the recording (waits for a delivery running now), so that no recording holds the
    // process when its last reference goes.
    void stopWatching(TSCalibration& process)
    {
        if (m_watcher)
            process.removePropertyChangeListener(m_watcher.get());
    }

    static bool finished(const std::shared_ptr<TSCalibration>& p)
    {
        return eventually([&] { return !p->isRunning() && p->getCurrentState() == TSCalibration::State::FINISHED; });
    }

    // Whether makeProcess records the changes (a window's own suites record nothing).
    void setRecording(bool on) { m_recording = on; }
    std::shared_ptr<::gantrel::arvion::torvel::Torvel> torvelPointer()
    {
        return std::shared_ptr<::gantrel::arvion::torvel::Torvel>(std::shared_ptr<::gantrel::arvion::torvel::Torvel>{},
                                                                  &m_link.torvel());
    }
    // finished, and the recording has taken the FINISHED change in (it is recorded on the
    // process's worker right after the state is stored).
    bool finishedAndRecorded(const std::shared_ptr<TSCalibration>& p)
    {
        return finished(p) && eventually([&] {
                   std::lock_guard lock(m_mutex);
                   return !m_changes.empty() && m_changes.back().state == TSCalibration::State::FINISHED;
               });
    }
    arvion::TorvelOnSimulatedUnit& link() { return m_link; }
    arvion::SimulatedTorvelUnit& unit() { return m_link.unit(); }
    bool heartBeat() const { return m_heartBeat.load(); }
    int heartBeatStarts() const { return m_heartBeatStarts.load(); }
    std::vector<Upload> uploads() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }
    std::vector<Change> changes() const
    {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }
    void clearChanges()
    {
        std::lock_guard lock(m_mutex);
        m_changes.clear();
    }

private:
    arvion::TorvelOnSimulatedUnit m_link;
    std::atomic<bool> m_heartBeat{false};
    std::atomic<int> m_heartBeatStarts{0};
    mutable std::mutex m_mutex;
    std::vector<Upload> m_uploads;
    std::vector<Change> m_changes;
    std::shared_ptr<utility::PropertyChangeListener> m_watcher;
    bool m_recording = true;
};

} // namespace gantrel::test::brecalibration
