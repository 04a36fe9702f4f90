#pragma once
// The Quorra single-module firmware update window: one image file from disk into one kind of
// Quorra module, through the process-wide Quorra updater, whose caller the window becomes for the
// run. Five stacked panels (start, waiting for the bootloader, flashing, success, failure), one
// in front at a time. Before a run starts, a chosen module that the bike does not report, or
// reports as another type, is named in a question, and nothing is sent unless the technician
// confirms. A failed run lists its stored errors, a refused file naming its type and the bike's.
//
// Threads: handlers run on the UI thread; the updater reports on its worker and transfer
// threads to the window's caller object, which only posts to the UI thread (and drops the post
// once the window is gone). START's image is read on the shared pool and its bytes come back
// through the window's poster before the updater is started. STOP and CLOSE act only on a run
// this window started.
#include "core/ViewLoader.h"
#include "core/controllers/ModuleUpdateWindow.h"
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

namespace gantrel::core::process::FWUpdate {
class QorFirmwareUpdateCaller;
}

namespace gantrel::core::controllers {

class QorFirmwareUpdateController : public ModuleUpdateWindow
{
    Q_OBJECT
public:
    using State = process::FWUpdate::QorFWUpdater::State;

    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("QorFirmwareUpdateView");

    // The program's updater unless a test hands in its own.
    explicit QorFirmwareUpdateController(std::shared_ptr<process::FWUpdate::QorFWUpdater> updater = {});
    ~QorFirmwareUpdateController() override;

    // The view's builder, for the view loader.
    static QWidget* buildView();

    void bindView(QWidget* root) override;
    QString getViewResourcePath() const override { return VIEW; }

    void chooseFile() override;
    void stop() override;
    void resetNotifiers() {}
    // The state display, UI thread only.
    void handleUpdateState(State state);

    std::optional<quorra::ModuleType> selectedModule() const;
    quorra::FirmwareType selectedFirmwareType() const;
    // The object the updater knows as this window.
    std::shared_ptr<process::FWUpdate::QorFirmwareUpdateCaller> caller() const;
    // The updater runs and this window started the run.
    bool ownsRun() const override;

    // What a single-file run wrote: the file and the module type it was chosen for.
    struct RunFile
    {
        QString file;
        quorra::ModuleType chosen = quorra::ModuleType::NA;
    };
    // The text of a refusal for want of firmware for the module's type, in a run of one file: the
    // file's type against the one the bike reports (none for any other error).
    static std::optional<QString> fileMessage(const helpers::BundlePtr& bundle, const process::ProcessError& error,
                                              const RunFile& run, const process::FWUpdate::QorFWUpdater& updater);

private:
    class Caller;
    // What START chose, kept while its image is read.
    struct StartChoice
    {
        quorra::ModuleType module;
        quorra::FirmwareType firmwareType;
        bool downgrade;
    };
    void prepareChoices() override;
    bool moduleChosen() const override { return selectedModule().has_value(); }
    Run chosenRun() override;
    // The downgrade box, unchecked whenever it is disabled.
    void refreshChoices() override;
    void setStopEnabled(bool enabled);
    // The image of START's choices: written at once into a module that reports the chosen
    // type, else only on the technician's word.
    void imageRead(const QByteArray& image, StartChoice choice);
    void beginRun(const QByteArray& image, StartChoice choice);
    std::optional<QString> entryMessage(const process::ProcessError& error) const override;

    std::shared_ptr<process::FWUpdate::QorFWUpdater> m_updater;
    std::shared_ptr<Caller> m_caller;

    RunFile m_run;
    QPointer<QCheckBox> m_downgradeCheck;
    QPointer<QLabel> m_waitTextLbl;
};

} // namespace gantrel::core::controllers
