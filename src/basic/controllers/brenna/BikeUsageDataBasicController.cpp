/*
 * Fills a form of labels with the usage counters of the connected unit. The refresh button, or a
 * layout pass while connected, only asks the device object for two reads; the results come back
 * through the observers set in onLoad, which post to m_ui, and the update methods then write
 * formatted values by label name. bindView has to run first, because it builds the name-to-label
 * map that prepareLabels and setText look in. A value whose label is missing from the view is
 * skipped without an error.
 */
#include "basic/controllers/brenna/BikeUsageDataBasicController.h"

#include "arvion/torvel/Torvel.h"
#include "basic/controllers/brenna/BrennaPageLayout.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"

#include "assets/views/ui_BikeUsageDataBasicView.h"

#include <QLabel>
#include <QToolButton>

#include <cmath>

namespace gantrel::basic::controllers {

using T = BrennaPageTexts;

namespace {

// Object names in the view of the sixteen values taken from the unit's usage record. prepareLabels
// resolves them into m_torvelLabels, the list that resetView empties, so a value label left out
// here would keep its old text after a reconnect.
const char* const kTorvelValues[] = {"txtFldTotalMileage",
                                     "txtFldMaxTempControlBoard",
                                     "txtFldMaxTempPowerBoard",
                                     "txtFldMaxTempGearbox",
                                     "txtFldMinTempControlBoard",
                                     "txtFldMaxSpeedWithSupport",
                                     "txtFldMaxSpeedUnderCommand",
                                     "txtFldMaxSpeedWithoutSupport",
                                     "txtFldAveragePower",
                                     "txtFldTotalMotorOnTime",
                                     "txtFldBatteryChargeCycles",
                                     "txtFldSerialNumberBottomBracket1",
                                     "txtFldSerialNumberBottomBracket2",
                                     "txtFldSerialNumberBottomBracket3",
                                     "txtFldSerialNumberBottomBracket4",
                                     "txtFldSerialNumberBottomBracket5"};
// The order matters: entry i shows serialNumberBottomBracket[i] of the record, so the first name
// gets index 0 and the fifth index 4. The names also stand in kTorvelValues, so that they are
// cleared with the rest.
const char* const kSerialValues[] = {"txtFldSerialNumberBottomBracket1", "txtFldSerialNumberBottomBracket2",
                                     "txtFldSerialNumberBottomBracket3", "txtFldSerialNumberBottomBracket4",
                                     "txtFldSerialNumberBottomBracket5"};

} // namespace

void BikeUsageDataBasicController::registerPage()
{
    // The view is registered when the factory runs, not here, so the loader need not exist yet at
    // registration. The hasView test keeps a second page instance from registering the view again.
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &BikeUsageDataBasicController::buildView);
        return std::make_shared<BikeUsageDataBasicController>();
    });
}

QWidget* BikeUsageDataBasicController::buildView()
{
    return core::ViewLoader::formView<Ui::BikeUsageDataBasicView>();
}

BikeUsageDataBasicController::BikeUsageDataBasicController() = default;

BikeUsageDataBasicController::~BikeUsageDataBasicController()
{
    // The observer callbacks capture this and post to m_ui, which is destroyed after this body, so
    // they have to be detached first.
    stopObserving();
}

void BikeUsageDataBasicController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    // A new root brings new labels, so entries of an earlier view must not stay. If two labels
    // share an object name, the one inserted last wins.
    m_labels.clear();
    for (QLabel* l : root->findChildren<QLabel*>())
        m_labels.insert(l->objectName(), l);
    // value() gives null for a name the view lacks, and iconLabel ignores null.
    for (const char* name :
         {"tooltip_total_mileage", "tooltip_bb_total_mileage", "tooltip_bottom_bracket_serial_numbers"})
        BrennaPageLayout::iconLabel(m_labels.value(QLatin1String(name)), QStringLiteral("INFO_OUTLINE"), 18,
                                    QStringLiteral("#007FFF"));
    m_btnRefresh = root->findChild<QToolButton*>(QStringLiteral("btnRefresh"));
    BrennaPageLayout::iconButton(m_btnRefresh);
    if (m_btnRefresh)
        connect(m_btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
}

void BikeUsageDataBasicController::onLoad()
{
    if (!m_torvel)
        return;
    // A callback does no UI work itself: m_ui runs the inner task at once on the page's thread and
    // queues it from another one. The inner task reads the device when it runs, not when the
    // change was reported, so it shows the state at that time.
    observe(m_torvel->getStatus(), [this] { m_ui.post([this] { connectionStep(); }); });
    observe(m_torvel->getBottomBracketUsageData(), [this] { m_ui.post([this] { updateBottomBracketUsageData(); }); });
    observe(m_torvel->getTorvelUsageData(), [this] { m_ui.post([this] { updateTorvelUsageData(); }); });
}

void BikeUsageDataBasicController::onLayOut()
{
    // Once per page, because prepareLabels appends units to the texts already there; a second run
    // would show each unit twice.
    if (!m_prepared) {
        m_prepared = true;
        prepareLabels();
    }
    // Later layout passes request fresh values too, not just the first one.
    if (connected())
        btnRefreshClick();
    updateButtons(connected());
}

bool BikeUsageDataBasicController::connected() const
{
    return m_torvel && m_torvel->isConnected();
}

void BikeUsageDataBasicController::prepareLabels()
{
    QList<QWidget*> boxes;
    for (const char* name : {"torvelUsage", "bottom_bracketUsage"})
        if (QWidget* w = m_viewRoot ? m_viewRoot->findChild<QWidget*>(QLatin1String(name)) : nullptr)
            boxes.append(w);
    core::helpers::Utilities::dropShadow(boxes);
    // Moves the boxes into a wrapping pane with a gap of 30. toFlow does nothing for a null
    // holder, so a view without this widget keeps its layout.
    BrennaPageLayout::toFlow(m_viewRoot ? m_viewRoot->findChild<QWidget*>(QStringLiteral("pageScrollContent")) : nullptr,
                             30);

    // Unknown names stay in the result as null entries, which is why the tooltip loop below tests
    // each pointer.
    const auto labels = [this](std::initializer_list<const char*> names) {
        QList<QLabel*> out;
        for (const char* n : names)
            out.append(label(QLatin1String(n)));
        return out;
    };
    const QString distance = QStringLiteral(" (") + getDistanceUnitsString() + u')';
    const QString speed = QStringLiteral(" (") + getSpeedUnitsString() + u')';
    const QString temperature = QStringLiteral(" (") + getTemperatureUnitsString() + u')';
    appenedToLabel(distance, labels({"lbl_total_mileage", "lbl_total_bb_mileage"}));
    appenedToLabel(
        speed, labels({"lbl_max_speed_with_support", "lbl_max_speed_under_command", "lbl_max_speed_without_support"}));
    appenedToLabel(temperature, labels({"lbl_max_temp_controlboard", "lbl_max_temp_powerboard", "lbl_max_temp_gearbox",
                                        "lbl_min_temp_controlboard"}));
    // The distance unit goes into these tooltips as well, under the same once-only rule as the
    // captions.
    for (QLabel* tip : labels({"tooltip_total_mileage", "tooltip_bb_total_mileage"}))
        if (tip)
            tip->setToolTip(tip->toolTip() + distance);

    // Until this has run both lists are empty, and resetView then has nothing to clear.
    m_torvelLabels.clear();
    for (const char* n : kTorvelValues)
        m_torvelLabels.append(label(QLatin1String(n)));
    m_bottomBracketLabels = {label(QStringLiteral("txtFldBottomBracketTotalMileage"))};
}

void BikeUsageDataBasicController::updateButtons(bool on)
{
    if (m_btnRefresh)
        m_btnRefresh->setEnabled(on);
}

// Runs for each status notification. Values are emptied when the unit is found connected, so that
// those of an earlier unit don't pass for the new one's; on a disconnect the last values stay
// readable and only the button is disabled. No read is started here.
void BikeUsageDataBasicController::connectionStep()
{
    const bool on = connected();
    updateButtons(on);
    if (on)
        resetView();
}

void BikeUsageDataBasicController::resetView()
{
    // Empties the value fields only; captions and tooltips keep their texts. The QPointers turn
    // null when a label is destroyed, hence the test.
    for (const auto* list : {&m_torvelLabels, &m_bottomBracketLabels})
        for (const auto& l : *list)
            if (l)
                l->clear();
}

void BikeUsageDataBasicController::btnRefreshClick()
{
    // Without a device the click has no effect. Otherwise the fields change later, when the record
    // observers report.
    if (!m_torvel)
        return;
    m_torvel->readTorvelUsageData();
    m_torvel->readBottomBracketUsageData();
}

QLabel* BikeUsageDataBasicController::label(const QString& name) const
{
    // An unknown name yields null and adds no entry to the map.
    return m_labels.value(name);
}

QList<QLabel*> BikeUsageDataBasicController::valueLabels() const
{
    QList<QLabel*> out;
    for (const auto* list : {&m_torvelLabels, &m_bottomBracketLabels})
        for (const auto& l : *list)
            out.append(l);
    return out;
}

void BikeUsageDataBasicController::setText(const QString& name, const QString& text)
{
    if (QLabel* l = label(name))
        l->setText(text);
}

void BikeUsageDataBasicController::updateTorvelUsageData()
{
    if (!m_torvel)
        return;
    // One snapshot serves the whole update, so the fields shown together come from the same
    // reading of the record.
    const auto v = m_torvel->getTorvelUsageData().snapshot();
    // The casts need the numeric values of the page's unit settings and of T::UnitSystem to agree.
    // Speeds use the distance system as well.
    const auto distanceSystem = static_cast<T::UnitSystem>(m_distanceUnitSystem);
    const auto temperatureSystem = static_cast<T::UnitSystem>(m_temperatureUnitSystem);
    // Versions are compared as whole hundredths, so a binary rounding error can't put 1.17 below
    // the limit: 1.17 becomes 117 and passes, 1.16 becomes 116 and does not.
    const bool split = std::lround(m_torvel->getStatus().getSoftwareVersion() * 100.0)
                       >= std::lround(kSpeedMaximaVersion * 100.0);
    if (split) {
        setText(QStringLiteral("txtFldMaxSpeedWithSupport"), T::maxSpeed(v.maxSpeedWithSupport, distanceSystem));
        setText(QStringLiteral("txtFldMaxSpeedUnderCommand"), T::maxSpeed(v.maxSpeedUnderCommand, distanceSystem));
        setText(QStringLiteral("txtFldMaxSpeedWithoutSupport"), T::maxSpeed(v.maxSpeedWithoutSupport, distanceSystem));
    } else {
        // Older units keep one maximum, the one with support, which stands for the commanded one.
        setText(QStringLiteral("txtFldMaxSpeedUnderCommand"), T::maxSpeed(v.maxSpeedWithSupport, distanceSystem));
        // Both branches write all three speed fields, so no text from a unit with the other
        // behaviour stays behind.
        setText(QStringLiteral("txtFldMaxSpeedWithSupport"), QStringLiteral("-"));
        setText(QStringLiteral("txtFldMaxSpeedWithoutSupport"), QStringLiteral("-"));
    }
    setText(QStringLiteral("txtFldTotalMileage"), T::distance(v.totalMileage, distanceSystem));
    setText(QStringLiteral("txtFldMaxTempControlBoard"), T::plainTemperature(v.maxTempControlBoard, temperatureSystem));
    setText(QStringLiteral("txtFldMaxTempPowerBoard"), T::plainTemperature(v.maxTempPowerBoard, temperatureSystem));
    setText(QStringLiteral("txtFldMaxTempGearbox"), T::plainTemperature(v.maxTempGearbox, temperatureSystem));
    setText(QStringLiteral("txtFldMinTempControlBoard"), T::plainTemperature(v.minTempControlBoard, temperatureSystem));
    setText(QStringLiteral("txtFldAveragePower"), T::averagePower(v.averagePower));
    setText(QStringLiteral("txtFldTotalMotorOnTime"), T::motorOnTimeHours(v.totalMotorOnTime));
    setText(QStringLiteral("txtFldBatteryChargeCycles"), T::integer(v.batteryChargeCycles));
    // The loop bound comes from kSerialValues, so the record's array must hold at least that many
    // entries.
    for (std::size_t i = 0; i < std::size(kSerialValues); ++i)
        setText(QLatin1String(kSerialValues[i]), T::serial(v.serialNumberBottomBracket[i]));
}

void BikeUsageDataBasicController::updateBottomBracketUsageData()
{
    if (!m_torvel)
        return;
    // This mileage has its own record and observer, so it can change without the other fields
    // being rewritten.
    const auto v = m_torvel->getBottomBracketUsageData().snapshot();
    setText(QStringLiteral("txtFldBottomBracketTotalMileage"),
            T::distance(v.totalMileage, static_cast<T::UnitSystem>(m_distanceUnitSystem)));
}

} // namespace gantrel::basic::controllers
