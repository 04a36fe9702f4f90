#pragma once
// The Quorra single-module firmware update window: one image file from disk into one kind of
// Quorra module, through the process-wide Quorra updater, whose caller the window becomes for the
// run. Five stacked panels (start, waiting for the bootloader, flashing, success, failure), one
// in front at a time.
//
// Threads: handlers run on the UI thread; the updater reports on its worker and transfer
// threads to the window's caller object, which only posts to the UI thread (and drops the post
// once the window is gone). START's image is read on the shared pool and its bytes come back
// through the window's poster before the updater is started. STOP and CLOSE act only on a run
// this window started.
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/ChosenFileRead.h"
#include "core/controllers/ModuleUpdatePanels.h"
#include "core/controllers/ProgressThrottle.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace gantrel::core::process::FWUpdate { class QorFirmwareUpdateCaller; }

namespace gantrel::core::controllers {

class WindowPoster;

class QorFirmwareUpdateController : public BaseController
{
    Q_OBJECT
public:
    using State = process::FWUpdate::QorFWUpdater::State;
    // Shows the open dialog; none when the technician cancels. Throws when the dialog fails.
    using FileDialog = std::function<std::optional<QString>(helpers::CustomFileChooser& chooser, QWidget* owner)>;
    // Runs a task off the UI thread.
    using RunAsync = ChosenFileRead::RunAsync;

    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("QorFirmwareUpdateView");

    // The program's updater unless a test hands in its own.
    explicit QorFirmwareUpdateController(std::shared_ptr<process::FWUpdate::QorFWUpdater> updater = {});
    ~QorFirmwareUpdateController() override;

    // The view's builder, for the view loader.
    static QWidget* buildView();

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override { prepareView(); }
    void onLoad() override {}
    bool onUnLoad() override { return false; }

    void prepareView();
    void chooseFile();
    void start();
    void stop();
    void cancel() { stop(); }
    void close();
    void back() { resetView(); }
    void restart() { resetView(); }
    void resetView();
    void resetNotifiers() {}
    // The state display, UI thread only.
    void handleUpdateState(State state);

    // The chosen file (an absolute path), or none.
    void setChosenFile(std::optional<QString> file);
    const std::optional<QString>& chosenFile() const { return m_chosenFile; }

    std::optional<quorra::ModuleType> selectedModule() const;
    quorra::FirmwareType selectedFirmwareType() const;
    // The object the updater knows as this window.
    std::shared_ptr<process::FWUpdate::QorFirmwareUpdateCaller> caller() const;
    // The updater runs and this window started the run.
    bool ownsRun() const;
    QWidget* frontPanel() const;
    // START's image is being read (off the UI thread); START is disabled meanwhile.
    bool readingFile() const { return m_readingFile; }

    // Replaces the file dialog (tests).
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    // Replaces the off-UI-thread runner of the image read (tests).
    void setRunAsync(RunAsync run) { m_runAsync = std::move(run); }

private:
    class Caller;
    // What START chose, kept while its image is read.
    struct StartChoice
    {
        quorra::ModuleType module;
        quorra::FirmwareType firmwareType;
        bool downgrade;
    };
    void refreshControls();
    void setStopEnabled(bool enabled);
    void fileRead(ChosenFileRead::Result read, StartChoice choice);
    void setReadingFile(bool reading);

    std::shared_ptr<process::FWUpdate::QorFWUpdater> m_updater;
    std::shared_ptr<WindowPoster> m_poster;
    std::shared_ptr<Caller> m_caller;
    std::optional<QString> m_chosenFile;
    FileDialog m_fileDialog;
    RunAsync m_runAsync;
    bool m_prepared = false;
    bool m_readingFile = false;

    ModuleUpdatePanels m_view;
    QPointer<QCheckBox> m_downgradeCheck;
    QPointer<QLabel> m_waitTextLbl;
};

} // namespace gantrel::core::controllers
