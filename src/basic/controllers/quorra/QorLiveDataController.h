#pragma once
// The Quorra live-data page: on Start it subscribes to the live records of motor, battery,
// display and torque sensor and writes their values into six tiles, keeps the live fault table
// of the maker's roles, and saves a PNG snapshot of the tiles. Lives on the UI thread; the
// value handlers may be called on any thread and post their view changes to the UI thread.
#include "basic/controllers/quorra/QorLiveFaultTableModel.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "quorra/ModuleState.h"
#include "quorra/display/DisplayErrorFlag.h"
#include "quorra/motor/MotorErrorFlag.h"
#include "quorra/torquesensor/TSErrorFlag.h"

#include <QDateTime>
#include <QImage>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;
class QGridLayout;

namespace gantrel::quorra::motor {
class MotorStatus1;
class MotorStatus2;
class MotorStatus3;
class MotorStatus4;
class MotorDriveStatus;
class MotorSpeedSensor;
} // namespace gantrel::quorra::motor
namespace gantrel::quorra::battery {
class BatteryChargeHealth;
class BatteryStatus;
class BatteryTemps;
class BatteryVoltages;
} // namespace gantrel::quorra::battery
namespace gantrel::quorra::display {
class DisplayStatus;
}
namespace gantrel::quorra::torquesensor {
class TorqueCadence;
class TSStatus;
} // namespace gantrel::quorra::torquesensor

namespace gantrel::basic::controllers {

class QorLiveDataController : public core::controllers::BaseController, public core::controllers::QuorraDeviceRefs
{
    Q_OBJECT
public:
    using ErrorFlag = QorLiveFaultRow;

    static inline const QString VIEW = QStringLiteral("basic/assets/views/QorLiveDataView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::QorLiveDataController");
    static inline const QString SNAPSHOT_FAILED = QStringLiteral("Failed to save snapshot");

    // Registers the page's controller factory and its view with the shared loader.
    static void registerPage();
    // The view, built from its form (no texts resolved).
    static QWidget* buildView();

    QorLiveDataController();
    ~QorLiveDataController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override;
    void onLoad() override;
    bool onUnLoad() override { return false; }

    void updateButtons(bool connected);
    void resetView();
    void btnStartClick();
    void btnStopClick();
    void btnSaveSnapshot();

    // "LiveData_TRV_yyyy-MM-dd_HH-mm-ss.png" for the given local time.
    static QString snapshotFileName(const QDateTime& localTime);
    // Writes the image as PNG to the path (through a temporary file); false, with the console
    // line, when it cannot be written.
    static bool writeSnapshot(const QImage& image, const QString& path);
    QImage renderTiles() const;

    // Value handlers (any thread).
    void updateBatteryChargeHealth(const quorra::battery::BatteryChargeHealth& value);
    void updateBatteryDateTime(std::int64_t epochMs);
    void updateBatteryStatus(const quorra::battery::BatteryStatus& value);
    void updateBatteryTemps(const quorra::battery::BatteryTemps& value);
    void updateBatteryVoltages(const quorra::battery::BatteryVoltages& value);
    void updateMotorStatus1(const quorra::motor::MotorStatus1& value);
    void updateMotorStatus2(const quorra::motor::MotorStatus2& value);
    void updateMotorStatus3(const quorra::motor::MotorStatus3& value);
    void updateMotorStatus4(const quorra::motor::MotorStatus4& value);
    void updateMotorDriveStatus(const quorra::motor::MotorDriveStatus& value);
    void updateMotorSpeedSensor(const quorra::motor::MotorSpeedSensor& value);
    void updateMotorConnectivity(quorra::ModuleState state);
    void updateBatteryConnectivity(quorra::ModuleState state);
    void updateMotorErrors1(const quorra::motor::MotorErrorMap& flags);
    void updateMotorErrors2(const quorra::motor::MotorErrorMap& flags);
    void updateTorqueSensorRSN(const quorra::torquesensor::TorqueCadence& value);
    void updateTorqueSensorStatus(const quorra::torquesensor::TSStatus& value);
    void updateTSConnectivity(quorra::ModuleState state);
    void updateDisplayLiveData(const quorra::display::DisplayStatus& value);
    void updateDisplayErrors(const quorra::display::DisplayErrorMap& flags);
    void updateDisplayConnectivity(quorra::ModuleState state);
    // Merges one report's rows (made on the calling thread) into the table on the UI thread.
    void mergeFaults(const QString& source, const QList<ErrorFlag>& rows);

    // Test and benchmark access.
    const QorLiveFaultTableModel& faultRows() const { return m_faults; }
    QLabel* valueLabel(const QString& name) const { return m_labels.value(name); }
    const QList<QLabel*>& liveDataLabelsList() const { return m_liveDataLabelsList; }
    // Width the fault table's column has after the last change of its rows.
    int faultColumnWidth(QorLiveFaultTableModel::Column column) const;
    static bool isMakerRole(core::auth::AuthRoles role);

protected:
    // The file the user picks in the save dialog; none when cancelled.
    virtual std::optional<QString> chooseSnapshotFile(const QString& proposedName);

private:
    void prepareView();
    // Runs `task` on the UI thread: at once when called there, else posted (one task).
    void onUiThread(std::function<void()> task) { m_ui.post(std::move(task)); }
    void setText(const QString& label, const QString& text);
    void removeFaultSources(quorra::ModuleState state, const QStringList& sources);
    void clearLabelsOfLost(quorra::ModuleState state, const QStringList& labels);
    void refreshFaultTable();
    bool makerRole() const { return isMakerRole(role()); }

    QHash<QString, QLabel*> m_labels;
    QList<QLabel*> m_liveDataLabelsList;
    QorLiveFaultTableModel m_faults;
    QPointer<QToolButton> m_btnStart;
    QPointer<QToolButton> m_btnStop;
    QPointer<QToolButton> m_btnSaveSnapshot;
    QPointer<QWidget> m_mainTilePane;
    QPointer<QWidget> m_faultsBox;
    QPointer<QTableView> m_faultsTable;
    QPointer<QStackedWidget> m_faultsStack;
    QPointer<QLabel> m_noFaultsStack;
    QGridLayout* m_gridPaneElectricalValue = nullptr;
    bool m_prepared = false;
    // Tasks posted from other threads, run in order on the UI thread.
    UiTaskQueue m_ui{this};
};

} // namespace gantrel::basic::controllers
