#pragma once
// What the Quorra updater knows as the bundle update window, and the window's listener on the updater.
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "quorra/DeviceRole.h"
#include "utility/PropertyChangeListener.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace gantrel::core::controllers {

class QorBundleProgressListener;
class QorFirmwareBundleUpdateController;

// The window's caller and its listener on the updater. It outlives the window while the updater
// holds it; every report is posted to the UI thread while the window exists and dropped afterwards.
class QorBundleUpdateCaller : public process::FWUpdate::QorFirmwareUpdateCaller, public utility::PropertyChangeListener
{
public:
    using State = process::FWUpdate::QorFWUpdater::State;

    QorBundleUpdateCaller(QorFirmwareBundleUpdateController* window,
                          std::weak_ptr<process::FWUpdate::QorFWUpdater> updater);

    // The bundle of the next run, for its closing line; set on the UI thread before the start.
    void setRun(QString bundle);

    void detach();
    void post(std::function<void(QorFirmwareBundleUpdateController&)> task);

    void setListeners(std::map<quorra::DeviceRole, std::shared_ptr<QorBundleProgressListener>> modules,
                      std::shared_ptr<QorBundleProgressListener> download);

    void handleDeviceProgress(quorra::DeviceRole role, double fraction) override;
    void handleDeviceResult(quorra::DeviceRole role, bool success) override;
    void handleFirmwareDownloadProgress(double fraction) override;
    void handleFirmwareDownloadResult(bool success) override;
    void handleUpdaterState(State state) override;
    // The updater reports the run to the cloud itself.
    bool isCloudReporter() const override { return false; }

    // Every change of the updater: the busy notice follows on the UI thread.
    void propertyChange(const utility::PropertyChangeEvent& event) override;

private:
    // Here, not in the window: a run goes on to its end after its window has gone. The line names
    // the bundle and what became of each module the run did not pass over.
    void printClosingLine(State state);

    std::mutex m_mutex;
    QorFirmwareBundleUpdateController* m_window;
    const std::weak_ptr<process::FWUpdate::QorFWUpdater> m_updater;
    std::mutex m_runMutex;
    QString m_bundle;
    // Set once before the first run; read only afterwards.
    std::map<quorra::DeviceRole, std::shared_ptr<QorBundleProgressListener>> m_modules;
    std::shared_ptr<QorBundleProgressListener> m_download;
};

} // namespace gantrel::core::controllers
