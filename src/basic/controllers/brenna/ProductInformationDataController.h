#pragma once
// The Brenna product information page: the unit and the components it relays (bottom bracket,
// remote, battery pack, 12 V connector box) with types, serial numbers, versions, production
// and OEM data, laid out by role, and a refresh that queues the seven reads. Rebuilt on every
// visit. Record changes arrive on the unit's link threads and are posted to the page's queue;
// every update formats a snapshot of its record taken on the UI thread.
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QToolButton;

namespace gantrel::basic::controllers {

class ProductInformationDataController : public core::controllers::BaseController,
                                         public core::controllers::BrennaDeviceRefs
{
    Q_OBJECT
public:
    static inline const QString VIEW = QStringLiteral("basic/assets/views/ProductInformationDataView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::ProductInformationDataController");
    // First software with the battery serial number in the system information.
    static constexpr double kBatterySerialVersion = 1.17;

    static void registerPage();
    static QWidget* buildView();

    ProductInformationDataController();
    ~ProductInformationDataController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QStringLiteral("product_information.heading"); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override;
    void onLoad() override;
    bool onUnLoad() override { return true; }

    // View handler: queues the seven reads.
    void btnRefresh();

    // Test access: a value field by name (null once its row was cut), and whether a box is
    // shown in its place.
    QLineEdit* field(const QString& name) const;
    bool isBoxShown(const QString& name) const;
    // Every value field of the seven reset lists (43).
    QList<QLineEdit*> valueFields() const;

private:
    // Shows the notice while the unit waits in its bootloader, hides it otherwise.
    void showBootloaderNotice();
    void prepareView();
    void setLayoutBasedOnRole();
    void connectionStep();
    void resetView();
    void handleFirmwareCompatibility();
    void updateSystemInfoData();
    void updateTorvelProductionData();
    void updateTorvelOEMData();
    void updateBottomBracketOEMData();
    void updateBottomBracketProductionData();
    void updateRemoteOEMData();
    void updateOkapiLightInfo();
    void setText(const char* name, const QString& text);
    QWidget* box(const char* name) const;
    bool connected() const;

    QHash<QString, QPointer<QLineEdit>> m_fields;
    QPointer<QToolButton> m_btnRefresh;
    QPointer<QLabel> m_bootloaderNotice;
    // The overview's tiles, three a row; the 12 V tile comes and goes in the last place.
    static constexpr int kOkapiTileRow = 1;
    static constexpr int kOkapiTileColumn = 1;
    QPointer<QGridLayout> m_overview;
    bool m_prepared = false;
    UiTaskQueue m_ui{this};
};

} // namespace gantrel::basic::controllers
