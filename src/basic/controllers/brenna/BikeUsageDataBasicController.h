#pragma once
// The Brenna bike usage page: the unit's usage counters (mileage, temperature extremes, speed
// maxima, average power, motor-on time, charge cycles, the last five bottom brackets) and the
// bottom bracket's mileage, in the user's units. Built once and kept; record changes are
// posted to the page's queue and each update formats a snapshot of its record.
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"

#include <QHash>
#include <QPointer>

class QLabel;
class QToolButton;

namespace gantrel::basic::controllers {

class BikeUsageDataBasicController : public core::controllers::BaseController, public core::controllers::BrennaDeviceRefs
{
    Q_OBJECT
public:
    static inline const QString VIEW = QStringLiteral("basic/assets/views/BikeUsageDataBasicView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::BikeUsageDataBasicController");
    // First software that reports the three speed maxima apart.
    static constexpr double kSpeedMaximaVersion = 1.17;

    static void registerPage();
    static QWidget* buildView();

    BikeUsageDataBasicController();
    ~BikeUsageDataBasicController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override;
    void onLoad() override;
    bool onUnLoad() override { return true; }

    // View handler: queues the two usage reads.
    void btnRefreshClick();

    // Test access: a label of the view by name.
    QLabel* label(const QString& name) const;
    // The seventeen value labels.
    QList<QLabel*> valueLabels() const;

private:
    void prepareLabels();
    void updateButtons(bool connected);
    void connectionStep();
    void resetView();
    void updateTorvelUsageData();
    void updateBottomBracketUsageData();
    void setText(const QString& name, const QString& text);
    bool connected() const;

    QHash<QString, QPointer<QLabel>> m_labels;
    QList<QPointer<QLabel>> m_torvelLabels;
    QList<QPointer<QLabel>> m_bottomBracketLabels;
    QPointer<QToolButton> m_btnRefresh;
    bool m_prepared = false;
    UiTaskQueue m_ui{this};
};

} // namespace gantrel::basic::controllers
