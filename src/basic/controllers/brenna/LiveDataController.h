#pragma once
// The Brenna live data page: while the unit streams live data, its clock, fault flags,
// electrical, motor, temperature and rider values, detected components, the remote's state and
// the 12 V connector box's light flags, in eight tiles laid out by role; start and stop of the
// stream and a PNG snapshot of the tiles. Built once and kept: the refresh goes on while other
// pages are shown. Each decoded frame posts one refresh, which formats a snapshot of the
// record taken under its lock.
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <optional>

class QLabel;
class QToolButton;

namespace gantrel::basic::controllers {

class LiveDataController : public core::controllers::BaseController, public core::controllers::BrennaDeviceRefs
{
    Q_OBJECT
public:
    static inline const QString VIEW = QStringLiteral("basic/assets/views/LiveDataView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::LiveDataController");
    static inline const QString SNAPSHOT_FAILED = QStringLiteral("Failed to save snapshot");

    static void registerPage();
    static QWidget* buildView();

    LiveDataController();
    ~LiveDataController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override;
    void onLoad() override;
    bool onUnLoad() override { return true; }

    // View handlers.
    void btnStartClick();
    void btnStopClick();
    void btnSaveSnapshot();

    // "LiveData_TRV_yyyy-MM-dd_HH-mm-ss.png" for the local time.
    static QString snapshotFileName(const QDateTime& localTime);
    // The eight tiles as laid out now, whole, also where the scroll pane does not show them.
    QImage renderTiles() const;

    // Test and benchmark access: a value label by name (also of a removed row), the 47.
    QLabel* valueLabel(const QString& name) const;
    QList<QLabel*> liveDataLabelsList() const;
    // Whether the row of the value label is on the page.
    bool isRowShown(const QString& name) const;

protected:
    // The save dialog's choice; none when cancelled.
    virtual std::optional<QString> chooseSnapshotFile(const QString& proposedName);
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }

private:
    void prepareView();
    void setLayoutBasedOnRole();
    void updateButtons(bool connected);
    void connectionStep();
    void updateLiveData();
    void setText(const char* name, const QString& text);
    bool connected() const;

    // The value labels, kept also when their row left the view.
    QHash<QString, QLabel*> m_labels;
    QList<QLabel*> m_liveDataLabelsList;
    QPointer<QToolButton> m_btnStart;
    QPointer<QToolButton> m_btnStop;
    QPointer<QToolButton> m_btnSaveSnapshot;
    QPointer<QWidget> m_mainTilePane;
    bool m_prepared = false;
    UiTaskQueue m_ui{this};
};

} // namespace gantrel::basic::controllers
