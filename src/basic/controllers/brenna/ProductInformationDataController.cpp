/*
 * Shows the identity, production and configuration data of the unit and its components in read-out
 * fields found by object name. A layout pass on a connected unit, or the refresh button, asks the
 * unit for seven records; each record has an observer that posts its own update step to m_ui, and
 * that step rewrites only the fields of its record. The role decides once, at the first
 * preparation, which rows are removed for good. The detected components and versions decide at
 * every system info update which boxes are taken out or put back.
 */
#include "basic/controllers/brenna/ProductInformationDataController.h"

#include "arvion/torvel/Torvel.h"
#include "basic/controllers/brenna/BrennaPageLayout.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/brenna/ValueFormatter.h"

#include "assets/views/ui_ProductInformationDataView.h"

#include <QGridLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cmath>
#include <span>

namespace gantrel::basic::controllers {

using T = BrennaPageTexts;
using core::helpers::ValueFormatter;
using MODULE = arvion::ArvionModule::MODULE;

namespace {

// The seven reset lists, in view order (43 fields).
const char* const kSystemInfoFields[] = {"lblTorvelSoftwareVersion",
                                         "lblBottomBracketSerialNumber",
                                         "lblBottomBracketSoftwareVersion",
                                         "lblBottomBracketHardwareCersion",
                                         "lblBottomBracketType",
                                         "lblRemoteType",
                                         "lblRemoteSerialNumber",
                                         "lblRemoteSoftwareVersion",
                                         "lblRemoteHardwareVersion",
                                         "lblBatteryType",
                                         "lblBatterySerialNumber",
                                         "lblBatterySoftwareVersion",
                                         "lblBatteryHardwareVersion",
                                         "lblOkapiSerialNumber",
                                         "lblOkapiSoftwareVersion",
                                         "lblOkapiHardwareVersion"};
// These strings have to equal the object names in the view letter by letter, odd spellings
// included, because both the binding and the update steps find a field by them.
const char* const kTorvelProductionFields[] = {"txtFldTorvelVersion",       "txtFldTorvelSerialNumber",
                                               "txtFldMotorSerialNumber",   "txtFldControlBoardSerialNumber",
                                               "txtFldControlBoardVersion", "txtFldPowerBoardSerialNumber",
                                               "txtFldPowerBoardVersion",   "txtFldConnectorBoardVersion",
                                               "txtFldProductionDate",      "txtFldProductionTime",
                                               "txtFldProductionFacility"};
const char* const kTorvelOEMFields[] = {
    "txtFldOEMSerialNumber", "txtFldBikeSerialNumber", "txtFldBottomBracketSerialNumber", "txtFldRemoteSerialNumber",
    "txtFldLockerNumber",    "txtFldBikeAsemblyDate",  "txtFldBikeAsemblyTime",           "txtFldBikeAsemblyFacility"};
const char* const kBottomBracketProductionFields[] = {"txtFldBottomBracketProductionDate"};
// The lbl prefix does not mean a label: these are bound as QLineEdit, like the fields of the other
// lists.
const char* const kBottomBracketOEMFields[] = {
    "lblOEMBottomBracketBikeSerialNumber", "lblOEMBottomBracketBottomKeySerialNumber", "lblOEMBottomBracketWheelLength"};
const char* const kRemoteOEMFields[] = {"txtFldBikeName"};
const char* const kOkapiLightFields[] = {"txtFldOkapiLightPower", "txtFldOkapiReservedSOC", "txtFldOkapiMaxCurrent"};

// Calls f once for each field name, list after list. Binding and valueFields both go through here,
// so they agree on the set and the order of the fields.
template <typename F>
void forEachField(F&& f)
{
    // The arrays differ in length and thus in type; as spans they share one type and fit into one
    // list.
    for (const auto& list :
         {std::span<const char* const>(kSystemInfoFields), std::span<const char* const>(kTorvelProductionFields),
          std::span<const char* const>(kTorvelOEMFields), std::span<const char* const>(kBottomBracketProductionFields),
          std::span<const char* const>(kBottomBracketOEMFields), std::span<const char* const>(kRemoteOEMFields),
          std::span<const char* const>(kOkapiLightFields)})
        for (const char* name : list)
            f(name);
}

// A missing version counts as 0.0 and so lies below any positive threshold. Rounding to whole
// hundredths makes 1.17 into 117 whatever its last binary digits are, so a version equal to the
// threshold is not below it.
bool below(std::optional<double> version, double threshold)
{
    // Versions are decimals with two places (1.17); compared in hundredths.
    return std::lround(version.value_or(0.0) * 100.0) < std::lround(threshold * 100.0);
}

// A module that was not reported gives an empty text, and the formatter is not called for it.
QString moduleText(std::optional<MODULE> module, QString (*format)(MODULE))
{
    return module ? format(*module) : QString();
}

} // namespace

void ProductInformationDataController::registerPage()
{
    // The factory runs when a page is created, and only then is the loader asked for. The view is
    // registered by the first controller that finds a loader without it.
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &ProductInformationDataController::buildView);
        return std::make_shared<ProductInformationDataController>();
    });
}

QWidget* ProductInformationDataController::buildView()
{
    return core::ViewLoader::formView<Ui::ProductInformationDataView>();
}

ProductInformationDataController::ProductInformationDataController() = default;

ProductInformationDataController::~ProductInformationDataController()
{
    // The observers post through m_ui with this captured, so they have to be gone before the
    // members are destroyed, which happens right after this body.
    stopObserving();
}

void ProductInformationDataController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    // Entries of an earlier view must not survive a new binding.
    m_fields.clear();
    forEachField([&](const char* name) {
        // A name the view lacks gets no entry, and setText and field then find nothing for it.
        if (auto* f = root->findChild<QLineEdit*>(QLatin1String(name)))
            m_fields.insert(QLatin1String(name), f);
    });
    // Kept because the okapiBox tile is taken out of this grid and put back into it while the page
    // lives.
    m_overview = root->findChild<QGridLayout*>(QStringLiteral("overviewPaneLayout"));
    m_btnRefresh = root->findChild<QToolButton*>(QStringLiteral("btnRefresh"));
    BrennaPageLayout::iconButton(m_btnRefresh);
    if (m_btnRefresh)
        connect(m_btnRefresh, &QToolButton::clicked, this, [this] { btnRefresh(); });
}

void ProductInformationDataController::onLoad()
{
    // The unit must be set before loading, as the subscriptions are made nowhere else.
    if (!m_torvel)
        return;
    auto& t = *m_torvel;
    // Makes an observer out of a step. The outer function runs on the notice and only posts; the
    // inner one runs the member function later from the queue, where widgets may be touched. The
    // step is captured by value because this helper is gone by then.
    const auto post = [this](void (ProductInformationDataController::*step)()) {
        return [this, step] { m_ui.post([this, step] { (this->*step)(); }); };
    };
    // The status drives the button, the notice and the clearing of the fields; each of the seven
    // records below drives its own group of fields.
    observe(t.getStatus(), post(&ProductInformationDataController::connectionStep));
    observe(t.getSystemInfoData(), post(&ProductInformationDataController::updateSystemInfoData));
    observe(t.getTorvelProductionData(), post(&ProductInformationDataController::updateTorvelProductionData));
    observe(t.getTorvelOEMData(), post(&ProductInformationDataController::updateTorvelOEMData));
    observe(t.getBottomBracketOEMData(), post(&ProductInformationDataController::updateBottomBracketOEMData));
    observe(t.getBottomBracketProductionData(),
            post(&ProductInformationDataController::updateBottomBracketProductionData));
    observe(t.getRemoteOEMData(), post(&ProductInformationDataController::updateRemoteOEMData));
    observe(t.getV12ConnectorBoxLightInfo(), post(&ProductInformationDataController::updateOkapiLightInfo));
}

void ProductInformationDataController::onLayOut()
{
    // The preparation comes first, so that rows the role may not see are gone before a read is
    // started.
    prepareView();
    if (m_btnRefresh)
        m_btnRefresh->setEnabled(connected());
    // Each layout pass with a connected unit reads everything again, not just the first one.
    if (connected())
        btnRefresh();
}

bool ProductInformationDataController::connected() const
{
    return m_torvel && m_torvel->isConnected();
}

QWidget* ProductInformationDataController::box(const char* name) const
{
    // Searches the whole view at each call and gives null before the view is bound. A box that was
    // taken out can be found again only as long as it remains a child of the view.
    return m_viewRoot ? m_viewRoot->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

void ProductInformationDataController::prepareView()
{
    // Without a view the flag stays unset, so a later layout pass can still do the preparation.
    if (m_prepared || !m_viewRoot)
        return;
    m_prepared = true;
    setLayoutBasedOnRole();
    QList<QWidget*> cards;
    for (const char* name : {"sysInfoContainer", "torvelSysInfoContainer", "bottombracketSysInfoContainer"})
        if (QWidget* w = box(name))
            cards.append(w);
    core::helpers::Utilities::dropShadow(cards);
    // The notice of a unit left waiting in its bootloader heads the page.
    if (auto* column = qobject_cast<QBoxLayout*>(m_viewRoot->layout())) {
        // Made only when the view's top layout is a box layout; otherwise the pointer stays unset,
        // which showBootloaderNotice tests for. The view root is the parent and deletes the label
        // with itself.
        m_bootloaderNotice = new QLabel(core::helpers::Utilities::getLocalizedString(
                                            getBundle(), QStringLiteral("brenna.bootloader.notice"),
                                            QStringLiteral("The unit is waiting in its bootloader: update its firmware "
                                                           "(Firmware Update, from a file) to start it again.")),
                                        m_viewRoot);
        m_bootloaderNotice->setObjectName(QStringLiteral("bootloaderNotice"));
        m_bootloaderNotice->setWordWrap(true);
        m_bootloaderNotice->setContentsMargins(50, 10, 50, 10);
        m_bootloaderNotice->setProperty("styleClass", QStringLiteral("red-text bold"));
        column->insertWidget(1, m_bootloaderNotice); // below the title bar
    }
    // A label in a layout would appear together with the page, so its visibility has to be settled
    // now and not only at the next status notice.
    showBootloaderNotice();
}

void ProductInformationDataController::showBootloaderNotice()
{
    // The notice needs a unit that is present, is not connected in the normal way and reports its
    // bootloader on USB. A normal connection therefore hides it again.
    if (m_bootloaderNotice)
        m_bootloaderNotice->setVisible(m_torvel && !connected() && m_torvel->getStatus().isBootloaderUSBConnected());
}

// Called by prepareView after its test of the view root, which is why the root is used here
// without another test.
void ProductInformationDataController::setLayoutBasedOnRole()
{
    using core::auth::AuthRoles;
    // The three cuts add up. BASIC gets all of them, OEM and VELKO_SERVICE lose only the maximum
    // current box, VELKO_SUPERUSER loses nothing, and any other role loses the maximum current box
    // and the production and assembly details.
    const AuthRoles r = role();
    if (r == AuthRoles::BASIC)
        BrennaPageLayout::deleteRowOf(field(QStringLiteral("lblOEMBottomBracketBottomKeySerialNumber")));
    if (r != AuthRoles::VELKO_SUPERUSER)
        BrennaPageLayout::deleteRowOf(box("maxCurrentBox"));
    if (r != AuthRoles::VELKO_SUPERUSER && r != AuthRoles::OEM && r != AuthRoles::VELKO_SERVICE) {
        for (const char* name : {"txtFldProductionDate", "txtFldProductionTime", "txtFldProductionFacility",
                                 "txtFldBikeAsemblyDate", "txtFldBikeAsemblyTime", "txtFldBikeAsemblyFacility"})
            BrennaPageLayout::deleteRowOf(field(QLatin1String(name)));
        // The production sub-card and the spacer beside it go; the OEM sub-card moves to column 0.
        if (auto* grid = m_viewRoot->findChild<QGridLayout*>(QStringLiteral("bottomBracketCardGrid"))) {
            // The higher column goes first. Cutting column 0 first would move the spacer to 0 and
            // the OEM sub-card to 1, and the second cut would then remove the OEM sub-card.
            deleteColumn(grid, 1);
            deleteColumn(grid, 0);
        }
    }
}

void ProductInformationDataController::connectionStep()
{
    // Read once, so that the button and the clearing below act on the same answer.
    const bool on = connected();
    showBootloaderNotice();
    if (m_btnRefresh)
        m_btnRefresh->setEnabled(on);
    // Fields are cleared when a unit connects, so nothing from the unit before it remains. On a
    // disconnect the last values stay readable.
    if (on)
        resetView();
}

void ProductInformationDataController::resetView()
{
    // The const view keeps the loop from detaching the implicitly shared Qt container, which would
    // copy it if it were shared.
    for (const auto& f : std::as_const(m_fields))
        if (f)
            f->clear();
    // The tile stays out until a system info update reports the connector box as detected.
    BrennaPageLayout::takeOut(m_overview, box("okapiBox"));
}

void ProductInformationDataController::btnRefresh()
{
    if (!m_torvel)
        return;
    (void)m_torvel->readSystemInfoData();
    // No result is used here: the values reach the page through the observers set up in onLoad. A
    // further record needs a read here and an observer there.
    m_torvel->readTorvelProductionData();
    m_torvel->readTorvelOEMData();
    m_torvel->readBottomBracketOEMData();
    m_torvel->readBottomBracketProductionData();
    m_torvel->readRemoteOEMData();
    m_torvel->readV12ConnectorBoxLightInfo();
}

void ProductInformationDataController::setText(const char* name, const QString& text)
{
    // A name without a field is skipped without notice, so a misspelt name shows up only as a
    // field that stays empty.
    if (QLineEdit* f = m_fields.value(QLatin1String(name)))
        f->setText(text);
}

QLineEdit* ProductInformationDataController::field(const QString& name) const
{
    // Gives null for a name outside the seven lists and for one the view does not have.
    return m_fields.value(name);
}

QList<QLineEdit*> ProductInformationDataController::valueFields() const
{
    QList<QLineEdit*> out;
    // Adds a null entry for a field that was not found, so the list has 43 entries in any case and
    // a position always stands for the same name.
    forEachField([&](const char* name) { out.append(m_fields.value(QLatin1String(name))); });
    return out;
}

bool ProductInformationDataController::isBoxShown(const QString& name) const
{
    QWidget* w = m_viewRoot ? m_viewRoot->findChild<QWidget*>(name) : nullptr;
    // Both ways of leaving the page count: a box that was hidden, and a box that no layout holds
    // any more.
    return w && !w->isHidden() && BrennaPageLayout::holderOf(w) != nullptr;
}

// Brings the optional boxes in line with the system info record. Each test has a branch for both
// outcomes, because the unit can change while the page lives and a box taken out for one may be
// needed for the next.
void ProductInformationDataController::handleFirmwareCompatibility()
{
    // The unit is used without a test here, so the caller has to make it, as updateSystemInfoData
    // does.
    const auto si = m_torvel->getSystemInfoData().snapshot();
    auto* battery = m_viewRoot ? m_viewRoot->findChild<QGridLayout*>(QStringLiteral("batteryInfoGrid")) : nullptr;
    auto* remote = m_viewRoot ? m_viewRoot->findChild<QGridLayout*>(QStringLiteral("remoteInfoGrid")) : nullptr;
    // A version not yet reported is treated as 0.0, so with a positive threshold the serial number
    // box is out until the version is known.
    if (below(si.torvelSoftwareVersion, kBatterySerialVersion))
        BrennaPageLayout::takeOut(battery, box("batterySNBox"));
    else
        BrennaPageLayout::putBack(battery, box("batterySNBox"), 1, 0, 3);
    // A missing module and an explicit NA are treated alike: there is no type to show.
    if (si.remoteVersion.value_or(MODULE::NA) == MODULE::NA)
        BrennaPageLayout::takeOut(remote, box("remoteTypeBox"));
    else
        BrennaPageLayout::putBack(remote, box("remoteTypeBox"), 0, 0, 3);
    // Needs both a detected battery and a known module. When either is missing only the type box
    // goes, and the other battery boxes are left alone.
    if (si.batteryDetected.value_or(false) && si.batteryVersion.value_or(MODULE::NA) != MODULE::NA)
        BrennaPageLayout::putBack(battery, box("batteryTypeBox"), 0, 0, 3);
    else
        BrennaPageLayout::takeOut(battery, box("batteryTypeBox"));
    // A flag that was not reported counts as not detected, so the whole tile is out until the
    // record says otherwise.
    if (si.v12ConnectorBoxDetected.value_or(false))
        BrennaPageLayout::putBack(m_overview, box("okapiBox"), kOkapiTileRow, kOkapiTileColumn, 1);
    else
        BrennaPageLayout::takeOut(m_overview, box("okapiBox"));
}

void ProductInformationDataController::updateSystemInfoData()
{
    if (!m_torvel)
        return;
    // The boxes are settled before the texts are written. Fields inside a box that is out are
    // written all the same, so they are up to date when it returns.
    handleFirmwareCompatibility();
    // All texts below come from this one copy and so belong to one state of the record.
    const auto v = m_torvel->getSystemInfoData().snapshot();
    setText("lblTorvelSoftwareVersion", T::version(v.torvelSoftwareVersion));
    setText("lblBottomBracketSerialNumber", T::serial(v.bottomBracketSerialNumber));
    setText("lblBottomBracketSoftwareVersion", T::version(v.bottomBracketSoftwareVersion));
    setText("lblBottomBracketHardwareCersion", T::integer(v.bottomBracketHardwareVersion));
    // The version fields passed to moduleText hold a module kind and not a number, which is why
    // they fill the type fields. The software and hardware versions are separate values.
    setText("lblBottomBracketType", moduleText(v.bottomBracketVersion, &ValueFormatter::formatBottomBracketType));
    setText("lblRemoteType", moduleText(v.remoteVersion, &ValueFormatter::formatRemoteType));
    setText("lblRemoteSerialNumber", T::serial(v.remoteSerialNumber));
    setText("lblRemoteSoftwareVersion", T::version(v.remoteSoftwareVersion));
    setText("lblRemoteHardwareVersion", T::integer(v.remoteHardwareVersion));
    setText("lblBatteryType", moduleText(v.batteryVersion, &ValueFormatter::formatBatteryType));
    setText("lblBatterySerialNumber", T::serial(v.batterySerialNumber));
    setText("lblBatterySoftwareVersion", T::version(v.batterySoftwareVersion));
    // The battery's hardware version goes through the text formatter, while those of the other
    // components are integers.
    setText("lblBatteryHardwareVersion", T::text(v.batteryHardwareVersion));
    setText("lblOkapiSerialNumber", T::serial(v.v12ConnectorBoxSerialNumber));
    setText("lblOkapiSoftwareVersion", T::version(v.v12ConnectorBoxSoftwareVersion));
    setText("lblOkapiHardwareVersion", T::integer(v.v12ConnectorBoxHardwareVersion));
}

void ProductInformationDataController::updateTorvelProductionData()
{
    if (!m_torvel)
        return;
    const auto v = m_torvel->getTorvelProductionData().snapshot();
    // Here too the version is a module kind, shown as a type name by its formatter.
    setText("txtFldTorvelVersion", moduleText(v.torvelVersion, &ValueFormatter::formatTorvelType));
    setText("txtFldTorvelSerialNumber", T::serial(v.torvelSerialNumber));
    setText("txtFldMotorSerialNumber", T::serial(v.motorSerialNumber));
    setText("txtFldControlBoardSerialNumber", T::serial(v.controlBoardSerialNumber));
    setText("txtFldControlBoardVersion", T::integer(v.controlBoardVersion));
    setText("txtFldPowerBoardSerialNumber", T::serial(v.powerBoardSerialNumber));
    setText("txtFldPowerBoardVersion", T::integer(v.powerBoardVersion));
    setText("txtFldConnectorBoardVersion", T::integer(v.connectorBoardVersion));
    // The record keeps the date and time in parts, and the formatter expects day, month, year in
    // this order.
    setText("txtFldProductionDate", T::date(v.productionDay, v.productionMonth, v.productionYear));
    setText("txtFldProductionTime", T::time(v.productionHour, v.productionMinute));
    setText("txtFldProductionFacility", T::integer(v.productionFacility));
}

void ProductInformationDataController::updateTorvelOEMData()
{
    if (!m_torvel)
        return;
    const auto v = m_torvel->getTorvelOEMData().snapshot();
    setText("txtFldOEMSerialNumber", T::serial(v.oemSerialNumber));
    // The bike's serial number is handled as text, unlike the component serial numbers around it.
    setText("txtFldBikeSerialNumber", T::text(v.bikeSerialNumber));
    // This and the remote's number below are the ones stored in the OEM record. The system info
    // record has its own serial numbers for both parts, shown in other fields, so the two can
    // differ.
    setText("txtFldBottomBracketSerialNumber", T::serial(v.bottomBracketSerialNumber));
    setText("txtFldRemoteSerialNumber", T::serial(v.remoteSerialNumber));
    setText("txtFldLockerNumber", T::serial(v.lockerSerialNumber));
    setText("txtFldBikeAsemblyDate", T::date(v.bikeAssemblyDay, v.bikeAssemblyMonth, v.bikeAssemblyYear));
    setText("txtFldBikeAsemblyTime", T::time(v.bikeAssemblyHour, v.bikeAssemblyMinute));
    setText("txtFldBikeAsemblyFacility", T::integer(v.bikeAssemblyFacility));
}

void ProductInformationDataController::updateBottomBracketOEMData()
{
    if (!m_torvel)
        return;
    const auto v = m_torvel->getBottomBracketOEMData().snapshot();
    setText("lblOEMBottomBracketBikeSerialNumber", T::text(v.bikeSerialNumber));
    // For the BASIC role the row of this field is removed in setLayoutBasedOnRole.
    setText("lblOEMBottomBracketBottomKeySerialNumber", T::text(v.keySerialNumber));
    setText("lblOEMBottomBracketWheelLength", T::integer(v.wheelLength));
}

void ProductInformationDataController::updateBottomBracketProductionData()
{
    if (!m_torvel)
        return;
    const auto v = m_torvel->getBottomBracketProductionData().snapshot();
    // The only field of this record; its date is separate from the unit's own production date.
    setText("txtFldBottomBracketProductionDate", T::date(v.productionDay, v.productionMonth, v.productionYear));
}

void ProductInformationDataController::updateRemoteOEMData()
{
    if (!m_torvel)
        return;
    // One value is needed, so it is taken straight from the temporary copy.
    setText("txtFldBikeName", T::text(m_torvel->getRemoteOEMData().snapshot().bikeName));
}

void ProductInformationDataController::updateOkapiLightInfo()
{
    if (!m_torvel)
        return;
    const auto v = m_torvel->getV12ConnectorBoxLightInfo().snapshot();
    // The light power field shows the record's calculated light value, and the maximum current
    // field further down shows its saved current.
    setText("txtFldOkapiLightPower", T::integer(v.lightCalculated));
    setText("txtFldOkapiReservedSOC", T::integer(v.reservedSoc));
    setText("txtFldOkapiMaxCurrent", T::integer(v.lightSavedCurrent));
}

} // namespace gantrel::basic::controllers
