/*
 * Keeps the page's widgets in step with one another through signal connections and an event
 * filter. install() first puts the extra-parameter dialog into its starting state, then connects
 * text, toggle and hub signals to small handlers that find widgets by object name, and last sets
 * the detected control type and the accept button. Handlers read the widgets' present state
 * instead of keeping copies, and validity comes from the form's check(). A widget that is not
 * found makes its step do nothing.
 */
#include "basic/controllers/quorra/QorConfigurationFieldReactions.h"

#include "basic/controllers/quorra/QorConfigurationForm.h"
#include "core/helpers/quorra/ControlTypeDetector.h"
#include "core/helpers/Utilities.h"
#include "utility/TextForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace gantrel::basic::controllers {

using quorra::display::Display;
using quorra::motor::GearHubType;

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// The form and the dynamic-change flag are held by reference, so both must outlive this object;
// the flag's value is read when a change arrives, not here.
QorConfigurationFieldReactions::QorConfigurationFieldReactions(QWidget* root, const QorConfigurationForm& form,
                                                               core::helpers::BundlePtr bundle,
                                                               const bool& controlTypeChangedDynamically,
                                                               std::function<void()> showControlTypeDialog,
                                                               QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_form(form)
    , m_bundle(std::move(bundle))
    , m_controlTypeChangedDynamically(controlTypeChangedDynamically)
    , m_showControlTypeDialog(std::move(showControlTypeDialog))
{
}

// Looks the widget up afresh on each call by object name and type. m_root is a QPointer, so once
// the view is destroyed this returns null. T must fit the real class: a name that belongs to a
// different widget type is not found.
template <class T>
T* QorConfigurationFieldReactions::find(const char* name) const
{
    return m_root ? m_root->findChild<T*>(QLatin1String(name)) : nullptr;
}

void QorConfigurationFieldReactions::setVisible(const char* name, bool visible) const
{
    if (auto* w = find<QWidget>(name))
        w->setVisible(visible);
}

// Reads the widget's own hidden flag, not isVisible(), which is also false while a parent such as
// a closed dialog is off screen. The visibility rules can so be worked out before the dialog
// opens.
bool QorConfigurationFieldReactions::isShown(const char* name) const
{
    auto* w = find<QWidget>(name);
    return w && !w->isHidden();
}

QString QorConfigurationFieldReactions::text(const char* name) const
{
    auto* f = find<QLineEdit>(name);
    return f ? f->text() : QString();
}

bool QorConfigurationFieldReactions::checked(const char* name) const
{
    auto* c = find<QCheckBox>(name);
    return c && c->isChecked();
}

QString QorConfigurationFieldReactions::localized(const char* key, const char* fallback) const
{
    return core::helpers::Utilities::getLocalizedString(m_bundle, QLatin1String(key), QString::fromUtf8(fallback));
}

QString QorConfigurationFieldReactions::ratioText(double ratio)
{
    return utility::TextForms::doubleText(ratio);
}

// The starting state comes before the connections, so the ticks made there do not run the handlers
// below. A second call would connect the lambdas again and run each reaction twice per change.
void QorConfigurationFieldReactions::install()
{
    prepareExtraDialog();

    auto onText = [this](const char* name, auto fn) {
        if (auto* f = find<QLineEdit>(name))
            connect(f, &QLineEdit::textChanged, this, fn);
    };
    auto onToggle = [this](const char* name, auto fn) {
        if (auto* c = find<QCheckBox>(name))
            connect(c, &QCheckBox::toggled, this, fn);
    };

    // check() stands first so that it runs on blank text too; with the operands swapped, an
    // emptied field would skip its validator.
    onText("txtFld_extra_bike_name", [this](const QString& t) {
        setVisible("hBoxBikeNameSetFix", m_form.check("txtFld_extra_bike_name") && !blank(t));
    });
    onToggle("chkbxFacilityEnabled", [this](bool on) {
        setVisible("txtFld_extra_production_facility", on);
        setVisible("label_extra_production_facility_help", on);
        // Decided after the field is shown or hidden, because isShown() reads the state just set.
        setVisible("hBoxFacilitySetFix",
                   m_form.check("txtFld_extra_production_facility") && isShown("txtFld_extra_production_facility"));
    });
    onText("txtFld_extra_production_facility", [this](const QString& t) {
        setVisible("hBoxFacilitySetFix", m_form.check("txtFld_extra_production_facility") && !blank(t));
    });
    onToggle("chkbxIoTEnabled", [this](bool on) { iotChanged(on); });
    onToggle("chkbxIotMinVersionEnabled", [this](bool on) {
        setVisible("txtFld_extra_iot_min_version", on);
        setVisible("label_extra_iot_min_version_help", on);
    });
    onToggle("chkbxExtraField1Enabled", [this](bool on) {
        extraFieldCascade(on, "txtFld_extra_config_2", "txtFld_extra_config_2v", "hBoxExtraField1SetFix");
    });
    onToggle("chkbxExtraField2Enabled", [this](bool on) {
        extraFieldCascade(on, "txtFld_extra_config_3", "txtFld_extra_config_3v", "hBoxExtraField2SetFix");
    });
    onText("txtFld_extra_config_2", [this](const QString& t) { setVisible("txtFld_extra_config_2v", !blank(t)); });
    onText("txtFld_extra_config_2v", [this](const QString& t) { setVisible("hBoxExtraField1SetFix", !blank(t)); });
    onText("txtFld_extra_config_3", [this](const QString& t) { setVisible("txtFld_extra_config_3v", !blank(t)); });
    onText("txtFld_extra_config_3v", [this](const QString& t) { setVisible("hBoxExtraField2SetFix", !blank(t)); });

    for (const char* name : {"txtFld_extra_bike_name", "txtFld_extra_production_facility",
                             "txtFld_extra_iot_min_version", "txtFld_extra_config_2", "txtFld_extra_config_3"})
        onText(name, [this] { updateAcceptButton(); });
    for (const char* name :
         {"chkbxFacilityEnabled", "chkbxIotMinVersionEnabled", "chkbxExtraField1Enabled", "chkbxExtraField2Enabled"})
        onToggle(name, [this] { updateAcceptButton(); });

    if (auto* hub = find<QComboBox>("hubGearTypeComboBox")) {
        // The hub list names "none" and "other" in the user's language.
        for (auto [type, key, fallback] : {std::tuple{GearHubType::NONE, "qor_config.hub_type.none", "None"},
                                           std::tuple{GearHubType::OTHER, "qor_config.hub_type.other", "Other"}})
            if (const int i = hub->findData(static_cast<int>(type)); i >= 0)
                hub->setItemText(i, localized(key, fallback));
        connect(hub, &QComboBox::currentIndexChanged, this, [this] { hubChanged(); });
    }
    onText("txtFldControlTypeSN", [this](const QString& t) {
        setDetectedControlType(blank(t) ? Display::ControlType::NA
                                        : core::helpers::ControlTypeDetector::detectBySerialNumber(t));
    });
    for (const char* name :
         {"txtFld_extra_bike_name", "txtFld_extra_production_facility", "txtFld_extra_iot_min_version",
          "txtFldWheelCircumferenceOEM", "txtFldMaxMotorRPMNoSS", "txtFldBleBondigKey", "txtFldBikeMaxSpeedOEM",
          "txtFldWheelCircumferenceMaxAdjustment", "txtFldWheelCircumference", "txtFldBikeMaxSpeed", "txtFldChainring1",
          "txtFldChainring2", "txtFldCassette1", "txtFldCassette2", "txtFldHubGearRatio1", "txtFldHubGearRatio2"})
        checkOnFocus(name);
    setDetectedControlType(Display::ControlType::NA);
    updateAcceptButton();
}

// Sets check boxes and visibility separately, since no handler is connected yet that would derive
// one from the other. Facility starts ticked with its field shown; the other options start off
// with their fields hidden.
void QorConfigurationFieldReactions::prepareExtraDialog()
{
    if (auto* source = find<QComboBox>("updateSourceComboBox")) {
        // Clearing first keeps present items from doubling the list. The order matters: Optional,
        // Online and Local take the indices 0, 1 and 2, the numbering that
        // QorConfigurationExtraEntries::Inputs uses for updateSource.
        source->clear();
        source->addItem(localized("qor_config.extra_dial.fw_upd_source.optional", "Optional"));
        source->addItem(localized("qor_config.extra_dial.fw_upd_source.online", "Online"));
        source->addItem(localized("qor_config.extra_dial.fw_upd_source.local", "Local"));
        source->setCurrentIndex(0);
    }
    setVisible("hBoxBikeNameSetFix", false);
    if (auto* c = find<QCheckBox>("chkbxFacilityEnabled"))
        c->setChecked(true);
    setVisible("txtFld_extra_production_facility", true);
    setVisible("label_extra_production_facility_help", true);
    setVisible("hBoxFacilitySetFix", false);
    if (auto* c = find<QCheckBox>("chkbxKeySNEnabled"))
        c->setChecked(false);
    iotChanged(false);
    if (auto* c = find<QCheckBox>("chkbxIoTEnabled")) {
        // The direct call above already removed the row; the blocker keeps the untick from
        // reaching listeners connected elsewhere.
        const QSignalBlocker block(c);
        c->setChecked(false);
    }
    setVisible("txtFld_extra_iot_min_version", false);
    setVisible("label_extra_iot_min_version_help", false);
    for (const char* name : {"chkbxExtraField1Enabled", "chkbxExtraField2Enabled"})
        if (auto* c = find<QCheckBox>(name))
            c->setChecked(false);
    for (const char* name : {"txtFld_extra_config_2", "txtFld_extra_config_2v", "txtFld_extra_config_3",
                             "txtFld_extra_config_3v", "hBoxExtraField1SetFix", "hBoxExtraField2SetFix"})
        setVisible(name, false);
    if (auto* f = find<QLineEdit>("txtFld_extra_config_2"))
        f->setPlaceholderText(localized("qor_config.extra_parameter.name_hint", "Name"));
    if (auto* f = find<QLineEdit>("txtFld_extra_config_3"))
        f->setPlaceholderText(localized("qor_config.extra_parameter.name_hint", "Name"));
    for (const char* name : {"txtFld_extra_config_2v", "txtFld_extra_config_3v"})
        if (auto* f = find<QLineEdit>(name))
            f->setPlaceholderText(localized("qor_config.extra_parameter.text_field.hint", "Value (optional)"));
}

// The bike name is judged in each case, the other fields only while their box is ticked, so a bad
// text behind an unticked box does not block accepting. The two additional fields need just a
// non-blank heading: with field 1 ticked and its heading empty the button is disabled.
void QorConfigurationFieldReactions::updateAcceptButton()
{
    // Every validator runs, so each field shows its own state.
    bool ok = m_form.check("txtFld_extra_bike_name");
    // The check stands before `ok`: the other way round, an invalid bike name would keep this
    // validator from running.
    if (checked("chkbxFacilityEnabled"))
        ok = m_form.check("txtFld_extra_production_facility") && ok;
    if (checked("chkbxIotMinVersionEnabled"))
        ok = m_form.check("txtFld_extra_iot_min_version") && ok;
    if (checked("chkbxExtraField1Enabled"))
        ok = ok && !blank(text("txtFld_extra_config_2"));
    if (checked("chkbxExtraField2Enabled"))
        ok = ok && !blank(text("txtFld_extra_config_3"));
    if (auto* accept = find<QPushButton>("btn_extra_config_input_accept"))
        accept->setEnabled(ok);
}

// The value shows only if the heading is shown and filled, the box only if the value is shown and
// filled. The order of the three calls carries this, as each reads the visibility set before it.
// Ticked with heading Color and value red, all three appear; unticked, the heading is hidden and
// the other two follow, while the texts stay for the next tick.
void QorConfigurationFieldReactions::extraFieldCascade(bool on, const char* nameField, const char* valueField,
                                                       const char* setFixBox)
{
    setVisible(nameField, on);
    setVisible(valueField, !blank(text(nameField)) && isShown(nameField));
    setVisible(setFixBox, !blank(text(valueField)) && isShown(valueField));
}

// Takes the version row out of the grid or puts it back in row 4. A removed widget still belongs
// to its parent, so the next call finds it by name again. The indexOf() tests keep a repeated call
// from adding a widget twice.
void QorConfigurationFieldReactions::iotChanged(bool on)
{
    auto* grid = find<QGridLayout>("gPaneExtraParam");
    auto* label = find<QWidget>("LabelIotMinVersion");
    auto* box = find<QWidget>("hBoxIotMinVersion");
    if (!grid || !label || !box)
        return;
    if (on) {
        if (grid->indexOf(label) < 0)
            grid->addWidget(label, 4, 0);
        if (grid->indexOf(box) < 0)
            grid->addWidget(box, 4, 1);
        label->show();
        box->show();
    } else {
        // removeWidget() ends the layout's control but leaves the widget on screen where it was,
        // so it must be hidden as well.
        grid->removeWidget(label);
        grid->removeWidget(box);
        label->hide();
        box->hide();
    }
}

// Switches between paired gear fields without a hub and single ones with a hub ratio pair. On a
// return to NONE the second fields come back, but the folded texts are not restored. A setText()
// that changes a text fires textChanged, so reactions connected to that field run before this
// method returns.
void QorConfigurationFieldReactions::hubChanged()
{
    auto* hub = find<QComboBox>("hubGearTypeComboBox");
    if (!hub)
        return;
    const auto type = hub->currentIndex() < 0 ? GearHubType::NONE : static_cast<GearHubType>(hub->currentData().toInt());
    if (type == GearHubType::NONE) {
        setVisible("txtFldChainring2", true);
        setVisible("txtFldCassette2", true);
        setVisible("hubGearRatioBox", false);
        return;
    }
    setVisible("txtFldChainring2", false);
    setVisible("txtFldCassette2", false);
    // A hub means one chainring and one rear cog: each pair folds into its first field.
    for (auto [first, second] :
         {std::pair{"txtFldChainring1", "txtFldChainring2"}, std::pair{"txtFldCassette1", "txtFldCassette2"}}) {
        auto* a = find<QLineEdit>(first);
        auto* b = find<QLineEdit>(second);
        if (!a || !b)
            continue;
        // The first field wins if it holds a text. Blank and 44 become 44 and blank; 38 and 44
        // become 38 and blank, dropping the 44. The copy has to come before the second field is
        // cleared.
        if (!blank(b->text()) && blank(a->text()))
            a->setText(b->text());
        b->setText(QString());
    }
    auto* high = find<QLineEdit>("txtFldHubGearRatio1");
    auto* low = find<QLineEdit>("txtFldHubGearRatio2");
    if (high && low) {
        // OTHER brings no ratios of its own, so the pair is emptied; another hub type fills in its
        // pair, the larger one in field 1, and locks it.
        if (type == GearHubType::OTHER) {
            high->setText(QString());
            low->setText(QString());
            // Editable only for a role that may choose the hub at all.
            high->setReadOnly(!hub->isEnabled());
            low->setReadOnly(!hub->isEnabled());
        } else {
            high->setReadOnly(true);
            low->setReadOnly(true);
            high->setText(ratioText(quorra::motor::maxHubGearRatio(type)));
            low->setText(ratioText(quorra::motor::minHubGearRatio(type)));
        }
    }
    setVisible("hubGearRatioBox", true);
}

// install() does not connect this one; the owner has to call it. It rebuilds the layout choice,
// then fills the warning texts and picture and opens the dialog last, so the dialog appears with
// its contents in place.
void QorConfigurationFieldReactions::controlTypeChanged()
{
    auto* combo = find<QComboBox>("remoteControlTypeComboBox");
    if (!combo)
        return;
    // An empty optional means nothing is selected. It compares unequal to both road types, so the
    // layout list is still filled and shown, and the return further down skips the dialog.
    const std::optional<Display::ControlType> type =
        combo->currentIndex() < 0 ? std::nullopt
                                  : std::optional(static_cast<Display::ControlType>(combo->currentData().toInt()));
    const bool road = type == Display::ControlType::ROAD || type == Display::ControlType::ROAD_NEW;
    if (auto* layout = find<QComboBox>("remoteControlLayoutComboBox")) {
        layout->clear();
        if (!road) {
            for (Display::ControlMapping m : {Display::ControlMapping::URBAN, Display::ControlMapping::FERROW})
                layout->addItem(Display::ControlMappings::toString(m), static_cast<int>(m));
            layout->setCurrentIndex(0);
        }
    }
    setVisible("remoteControlLayoutBox", !road);
    // The flag is tested after the layout is rebuilt: a type set by the page needs the fitting
    // layouts too, but no confirmation.
    if (!type || m_controlTypeChangedDynamically)
        return;

    const QString name = Display::ControlTypes::toString(*type);
    if (auto* l = find<QLabel>("controlTypeWarningHeader"))
        l->setText(
            localized("qor_config.control_dialog.title", "%s CONFIRMATION").replace(QLatin1String("%s"), name.toUpper()));
    if (auto* l = find<QLabel>("controlTypeWarningLabel1"))
        l->setText(
            localized("qor_config.control_dialog.body1",
                      "Please make sure that you have a %s connected when you choose this configuration. Setting "
                      "the wrong control type will result in unexpected behavior and your bike not working properly.")
                .replace(QLatin1String("%s"), name));
    QString second;
    if (*type == Display::ControlType::ROAD)
        second = localized("qor_config.control_dialog.body2_road",
                           "%s is only compatible with the VESSA 430. It does not work with the VESSA 480.");
    else if (*type == Display::ControlType::ROAD_NEW)
        second = localized("qor_config.control_dialog.body2_road_new",
                           "%s is compatible with the VESSA 430 and the VESSA 480.");
    if (auto* l = find<QLabel>("controlTypeWarningLabel2"))
        l->setText(second.replace(QLatin1String("%s"), name));
    // Points at the optional inside m_pictures, not at a copy, so `**picture` unwraps pointer and
    // optional. It is set only when that picture was supplied; null clears and hides an image left
    // from an earlier choice.
    const std::optional<QPixmap>* picture = nullptr;
    if ((*type == Display::ControlType::RING || *type == Display::ControlType::RING_DIGITAL) && m_pictures.ring)
        picture = &m_pictures.ring;
    else if (road && m_pictures.road)
        picture = &m_pictures.road;
    else if (*type == Display::ControlType::MODE && m_pictures.mode)
        picture = &m_pictures.mode;
    if (auto* image = find<QLabel>("controlImage")) {
        if (picture)
            image->setPixmap(**picture);
        else
            image->clear();
        image->setVisible(picture != nullptr);
    }
    if (m_showControlTypeDialog)
        m_showControlTypeDialog();
}

// One widget is watched at a time; a second call replaces both widget and callback. A null widget
// leaves the earlier pair as it is.
void QorConfigurationFieldReactions::onShown(QWidget* widget, std::function<void()> shown)
{
    if (!widget)
        return;
    m_watched = widget;
    m_shown = std::move(shown);
    widget->installEventFilter(this);
}

void QorConfigurationFieldReactions::checkOnFocus(const char* fieldName)
{
    if (auto* f = find<QLineEdit>(fieldName)) {
        m_focusWatched.append(f);
        f->installEventFilter(this);
    }
}

// Only observes: it returns the base result, which is false, so the widget still gets its event.
// The form looks fields up by name, hence the object name is passed instead of the pointer.
bool QorConfigurationFieldReactions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Show && m_shown)
        m_shown();
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched->isWidgetType()
        && m_focusWatched.contains(static_cast<QWidget*>(watched)))
        m_form.check(watched->objectName().toLatin1().constData());
    return QObject::eventFilter(watched, event);
}

// NA stands for nothing detected: the label is emptied, and button and box are hidden together.
void QorConfigurationFieldReactions::setDetectedControlType(Display::ControlType type)
{
    m_detected = type;
    const bool found = type != Display::ControlType::NA;
    if (auto* l = find<QLabel>("detectedControlTypeLabel"))
        l->setText(found ? Display::ControlTypes::toString(type) : QString());
    setVisible("btn_pivraControlWarningSetAndClose", found);
    setVisible("detectedControlTypeBox", found);
}

} // namespace gantrel::basic::controllers
