#pragma once
// The Kovanta live-data page: one box per status frame type of the KV1 modules (eight in all),
// each listing the frame's non-boolean fields with their values in the last frame received and
// its true flags in one line. Start subscribes to the eight frame properties, Stop removes the
// page's subscriptions; a snapshot saves the boxes as a PNG file. Lives on the UI thread: the
// module subscriptions deliver there (QObject context), the connection notices of the system
// and the modules' connection states arrive on module threads and are posted through the page's
// queue. A module that goes empties its own boxes.
#include "basic/controllers/kovanta/KovantaLiveDataBox.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/kovanta/KovantaDeviceRefs.h"
#include "kovanta/ModuleState.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

namespace gantrel::kovanta {
class KovantaModule;
template <typename T>
class PropertySubscriber;
} // namespace gantrel::kovanta

namespace gantrel::basic::controllers {

class KovantaLiveDataController : public core::controllers::BaseController, public core::controllers::KovantaDeviceRefs
{
    Q_OBJECT
public:
    static inline const QString VIEW = QStringLiteral("basic/assets/views/KovantaLiveDataView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::KovantaLiveDataController");
    static inline const QString SNAPSHOT_FAILED = QStringLiteral("Failed to save snapshot");

    // Registers the page's controller factory and its view with the shared loader.
    static void registerPage();
    static QWidget* buildView();

    KovantaLiveDataController();
    ~KovantaLiveDataController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    // Observes the KV1 system and each module's connection state (kept for the page's life).
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override { return false; }

    void btnStartClick();
    void btnStopClick();
    void btnSaveSnapshot();
    // The three buttons on when the system or the integration cable (APP_CONNECTED) is there.
    void updateButtons();
    // Empties every box but the integration cable's.
    void resetView();

    // "LiveData_KV1_yyyy-MM-dd_HH-mm-ss.png" for the given local time.
    static QString snapshotFileName(const QDateTime& localTime);
    // Writes the image as PNG (alpha, stored deflate) through a temporary file; false, with the
    // console error line, when it cannot be written.
    static bool writeSnapshot(const QImage& image, const QString& path);
    // The whole tile pane at its size, the boxes scrolled out of view included, on white.
    QImage renderTiles() const;

    // The poster (any thread) of the eight frame types the page shows (DriveUnit_Status,
    // Battery_Status, VCU_Status, VCU_GNSS, TorqueSensor_Status_auth, Remote_Status,
    // ConnectorBracket_Status, IntegrationCable_Status): hands the frame to the UI thread, where it
    // becomes the frame of its type's box.
    template <typename Record>
    void updateFrame(const Record& frame);

    // Test and benchmark access: the box of a frame type ("TorqueSensor_Status_auth"), the
    // boxes in display order.
    const KovantaLiveDataBox* box(const QString& frame) const;
    QList<const KovantaLiveDataBox*> boxesInDisplayOrder() const;
    QPushButton* startButton() const { return m_btnStart; }
    QPushButton* stopButton() const { return m_btnStop; }
    QPushButton* snapshotButton() const { return m_btnSaveSnapshot; }

protected:
    // The file the user picks in the save dialog; none when cancelled.
    virtual std::optional<QString> chooseSnapshotFile(const QString& proposedName);

private:
    struct Holders;
    class ModuleStateHandler;

    void prepareView();
    void post(std::function<void()> task) { m_ui.post(std::move(task)); }
    bool onUiThread() const { return QThread::currentThread() == thread(); }
    void moduleStateChanged(kovanta::KovantaModule* module, kovanta::ModuleState state);
    // Empties the boxes of the module's frames (the VCU has two).
    void clearBoxesOf(const kovanta::KovantaModule* module);
    std::vector<kovanta::KovantaModule*> modules() const;

    std::unique_ptr<Holders> m_holders;
    // One per module, in the order of modules().
    std::vector<std::shared_ptr<kovanta::PropertySubscriber<kovanta::ModuleState>>> m_stateHandlers;
    QPointer<QPushButton> m_btnStart;
    QPointer<QPushButton> m_btnStop;
    QPointer<QPushButton> m_btnSaveSnapshot;
    QPointer<QWidget> m_mainTilePane;
    bool m_prepared = false;
    // Start was taken and Stop not since: the page's subscriptions are in place.
    bool m_receiving = false;
    // Tasks posted from other threads, run in order on the UI thread.
    UiTaskQueue m_ui{this};
};

} // namespace gantrel::basic::controllers
