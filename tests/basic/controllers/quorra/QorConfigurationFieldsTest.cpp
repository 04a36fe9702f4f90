// The configuration page's field reactions and support-mode editor: gear-hub fields, the remote
// control type with its layout and confirmation, the control type detected from a serial number,
// the extra-parameter dialog's rules, the module-state reset and re-read, the sliders and the
// matching of the working profile against the presets and the stored profiles.
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"

#include "core/helpers/Preferences.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using gq::motor::GearHubType;
using SupportSetting = core::helpers::riding_behaviour::QorSupportSetting;

class QorConfigurationFieldsTest : public QorConfigurationPageFixture
{
protected:
    void type(const char* name, const QString& text) { m_page->control<QLineEdit>(name)->setText(text); }
    void check(const char* name, bool on) { m_page->control<QCheckBox>(name)->setChecked(on); }
    QComboBox* combo(const char* name) { return m_page->control<QComboBox>(name); }
    void select(const char* name, int data) { combo(name)->setCurrentIndex(combo(name)->findData(data)); }
    bool controlDialogOpen() const
    {
        auto* box = m_page->control<QWidget>("controlTypeWarningBox");
        auto* dialog = box ? qobject_cast<core::helpers::ui::MaterialDialog*>(box->parentWidget()) : nullptr;
        for (QWidget* w = box; w && !dialog; w = w->parentWidget())
            dialog = qobject_cast<core::helpers::ui::MaterialDialog*>(w);
        return dialog && dialog->isOpen();
    }
    // With GANTREL_SCREENSHOT_DIR set, the view as it stands goes to <dir>/<name>.png.
    void screenshot(const char* name, QSize size = {1300, 1500})
    {
        const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        m_view->resize(size);
        m_view->show();
        eventually([] { return false; }, std::chrono::milliseconds(500));
        m_view->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    // For a screenshot run the view is on screen from the start, so dialogs open over it.
    void showForShots(QSize size = {1300, 900})
    {
        if (qEnvironmentVariable("GANTREL_SCREENSHOT_DIR").isEmpty())
            return;
        m_view->resize(size);
        m_view->show();
        QCoreApplication::processEvents();
    }
    // The working profile's three values of a mode: max power, support relation, ramp-up.
    std::array<int, 3> values(SupportSetting::MODE mode) const
    {
        const auto& s = m_page->powerProfile().getSettings()->at(mode);
        return {s.getMaxPower(), s.getSupportFactor(), s.getRampUp()};
    }
    // Moves the nine sliders to the values (per mode: max power, support relation, ramp-up).
    void moveSliders(const std::array<std::array<int, 3>, 3>& v)
    {
        for (int mode = 0; mode < 3; ++mode)
            for (int q = 0; q < 3; ++q)
                m_page->sliderMoved(q * 3 + mode, v[mode][q]);
    }
};

TEST_F(QorConfigurationFieldsTest, AHubFoldsTheGearingPairsAndFillsItsRatios)
{
    open(AuthRoles::VELKO_SUPERUSER);
    struct Case
    {
        QString chainring1, chainring2, left1;
    };
    for (const Case& c : {Case{"36", "", "36"}, Case{"", "40", "40"}, Case{"36", "40", "36"}}) {
        SCOPED_TRACE(c.chainring1.toStdString() + "/" + c.chainring2.toStdString());
        select("hubGearTypeComboBox", static_cast<int>(GearHubType::NONE));
        type("txtFldChainring1", c.chainring1);
        type("txtFldChainring2", c.chainring2);
        type("txtFldCassette1", "");
        type("txtFldCassette2", "42");
        select("hubGearTypeComboBox", static_cast<int>(GearHubType::ALFINE_8));
        EXPECT_EQ(text("txtFldChainring1"), c.left1);
        EXPECT_EQ(text("txtFldChainring2"), "");
        EXPECT_EQ(text("txtFldCassette1"), "42");
        EXPECT_EQ(text("txtFldCassette2"), "");
        EXPECT_FALSE(shown("txtFldChainring2"));
        EXPECT_FALSE(shown("txtFldCassette2"));
    }
    EXPECT_EQ(text("txtFldHubGearRatio1"), "1.62");
    EXPECT_EQ(text("txtFldHubGearRatio2"), "0.53");
    EXPECT_TRUE(m_page->control<QLineEdit>("txtFldHubGearRatio1")->isReadOnly());
    EXPECT_TRUE(shown("hubGearRatioBox"));

    select("hubGearTypeComboBox", static_cast<int>(GearHubType::ENVIOLO_CITY));
    EXPECT_EQ(text("txtFldHubGearRatio1"), "1.7");
    EXPECT_EQ(text("txtFldHubGearRatio2"), "0.55");
    select("hubGearTypeComboBox", static_cast<int>(GearHubType::OTHER));
    EXPECT_EQ(text("txtFldHubGearRatio1"), "");
    EXPECT_FALSE(m_page->control<QLineEdit>("txtFldHubGearRatio1")->isReadOnly());
    EXPECT_FALSE(m_page->control<QLineEdit>("txtFldHubGearRatio2")->isReadOnly());
    type("txtFldHubGearRatio1", "1.9");
    select("hubGearTypeComboBox", static_cast<int>(GearHubType::NONE));
    EXPECT_FALSE(shown("hubGearRatioBox"));
    EXPECT_TRUE(shown("txtFldChainring2"));
    EXPECT_EQ(text("txtFldHubGearRatio1"), "1.9");
    EXPECT_EQ(combo("hubGearTypeComboBox")->itemText(0), "None");
}

TEST_F(QorConfigurationFieldsTest, TheControlTypeSetsTheLayoutChoiceAndAsksForConfirmation)
{
    open(AuthRoles::VELKO_SUPERUSER);
    showForShots();
    auto* layout = combo("remoteControlLayoutComboBox");
    select("remoteControlTypeComboBox", static_cast<int>(Display::ControlType::ROAD_NEW));
    EXPECT_EQ(layout->count(), 0);
    EXPECT_FALSE(shown("remoteControlLayoutBox"));
    EXPECT_TRUE(controlDialogOpen());
    EXPECT_EQ(m_page->control<QLabel>("controlTypeWarningHeader")->text(), "STAVEL CONTROL V2 CONFIRMATION");
    EXPECT_EQ(m_page->control<QLabel>("controlTypeWarningLabel2")->text(),
              "Stavel Control V2 is compatible with the VESSA 430 and the VESSA 480.");
    m_page->control<QLineEdit>("txtFldControlTypeSN")->setText(QStringLiteral("1230131020016821"));
    screenshot("control_type_dialog", {1300, 900});
    m_page->btn_pivraControlCloseClick();

    select("remoteControlTypeComboBox", static_cast<int>(Display::ControlType::RING));
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemText(0), "Urban");
    EXPECT_EQ(layout->itemText(1), "Mountainbike");
    EXPECT_EQ(layout->currentIndex(), 0);
    EXPECT_TRUE(shown("remoteControlLayoutBox"));
    select("remoteControlTypeComboBox", static_cast<int>(Display::ControlType::MODE));
    EXPECT_EQ(m_page->control<QLabel>("controlTypeWarningLabel2")->text(), "");
    EXPECT_TRUE(m_page->control<QLabel>("controlImage")->pixmap().isNull());

    // A cleared control type offers the layouts and asks nothing.
    m_page->btn_pivraControlCloseClick();
    eventually([&] { return !controlDialogOpen(); }, std::chrono::milliseconds(1000));
    layout->setCurrentIndex(1);
    combo("remoteControlTypeComboBox")->setCurrentIndex(-1);
    EXPECT_EQ(layout->currentIndex(), 0);
    EXPECT_TRUE(shown("remoteControlLayoutBox"));
    EXPECT_FALSE(controlDialogOpen());
}

TEST_F(QorConfigurationFieldsTest, ASerialNumberDetectsTheControlTypeToTakeOver)
{
    open(AuthRoles::VELKO_SUPERUSER);
    select("remoteControlTypeComboBox", static_cast<int>(Display::ControlType::RING));
    const QString serial = QStringLiteral("1230531010000000"); // a Pivra remote
    auto* field = m_page->control<QLineEdit>("txtFldControlTypeSN");
    for (int n = 1; n <= serial.size(); ++n) {
        field->setText(serial.left(n));
        const bool complete = n == serial.size();
        EXPECT_EQ(m_page->detectedControlType(), complete ? Display::ControlType::MODE : Display::ControlType::NA) << n;
        EXPECT_EQ(shown("btn_pivraControlWarningSetAndClose"), complete) << n;
        EXPECT_EQ(shown("detectedControlTypeBox"), complete) << n;
    }
    EXPECT_EQ(m_page->control<QLabel>("detectedControlTypeLabel")->text(), "Pivra Control");
    m_page->btn_pivraControlSetAndCloseClick();
    EXPECT_EQ(combo("remoteControlTypeComboBox")->currentData().toInt(), static_cast<int>(Display::ControlType::MODE));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(m_page->detectedControlType(), Display::ControlType::NA);
    // Taken over without a new confirmation.
    eventually([&] { return !controlDialogOpen(); }, std::chrono::milliseconds(1000));
    EXPECT_FALSE(controlDialogOpen());

    // Nothing detected: the type stays.
    field->setText(QStringLiteral("1230131040000000"));
    m_page->btn_pivraControlSetAndCloseClick();
    EXPECT_EQ(combo("remoteControlTypeComboBox")->currentData().toInt(), static_cast<int>(Display::ControlType::MODE));
    // Close keeps the chosen type and forgets the detection.
    field->setText(QStringLiteral("1230131010000000"));
    m_page->btn_pivraControlCloseClick();
    EXPECT_EQ(combo("remoteControlTypeComboBox")->currentData().toInt(), static_cast<int>(Display::ControlType::MODE));
    EXPECT_EQ(field->text(), "");
}

TEST_F(QorConfigurationFieldsTest, TheExtraDialogShowsWhatItsEntriesAllowAndAcceptsOnlyValidOnes)
{
    open(AuthRoles::OEM);
    showForShots();
    auto* accept = m_page->control<QPushButton>("btn_extra_config_input_accept");
    EXPECT_EQ(combo("updateSourceComboBox")->count(), 3);
    EXPECT_FALSE(accept->isEnabled()); // no bike name yet
    type("txtFld_extra_bike_name", "City One");
    EXPECT_TRUE(shown("hBoxBikeNameSetFix"));
    EXPECT_FALSE(accept->isEnabled()); // the facility toggle starts on, with an empty field
    type("txtFld_extra_production_facility", "300");
    EXPECT_FALSE(shown("hBoxFacilitySetFix"));
    check("chkbxFacilityEnabled", false);
    EXPECT_FALSE(shown("txtFld_extra_production_facility"));
    EXPECT_TRUE(accept->isEnabled()); // an invalid facility counts only while its toggle is on
    check("chkbxFacilityEnabled", true);
    type("txtFld_extra_production_facility", "42");
    EXPECT_TRUE(shown("hBoxFacilitySetFix"));
    EXPECT_TRUE(accept->isEnabled());

    check("chkbxExtraField1Enabled", true);
    EXPECT_TRUE(shown("txtFld_extra_config_2"));
    EXPECT_FALSE(shown("txtFld_extra_config_2v"));
    type("txtFld_extra_config_2v", "F-77");
    EXPECT_FALSE(accept->isEnabled()); // a value without a name
    type("txtFld_extra_config_2", "Frame");
    EXPECT_TRUE(shown("txtFld_extra_config_2v"));
    EXPECT_TRUE(shown("hBoxExtraField1SetFix"));
    EXPECT_TRUE(accept->isEnabled());
    check("chkbxExtraField1Enabled", false);
    for (const char* name : {"txtFld_extra_config_2", "txtFld_extra_config_2v", "hBoxExtraField1SetFix"})
        EXPECT_FALSE(shown(name)) << name;
    check("chkbxExtraField1Enabled", true);
    EXPECT_TRUE(shown("hBoxExtraField1SetFix"));

    // The IoT-minimum row is in the grid only while the IoT toggle of the form is on.
    auto* grid = m_page->control<QGridLayout>("gPaneExtraParam");
    auto* row = m_page->control<QWidget>("hBoxIotMinVersion");
    EXPECT_LT(grid->indexOf(row), 0);
    check("chkbxIoTEnabled", true);
    EXPECT_GE(grid->indexOf(row), 0);
    check("chkbxIotMinVersionEnabled", true);
    type("txtFld_extra_iot_min_version", "2.6");
    EXPECT_FALSE(accept->isEnabled());
    type("txtFld_extra_iot_min_version", "2.6.1");
    EXPECT_TRUE(accept->isEnabled());
    if (!qEnvironmentVariable("GANTREL_SCREENSHOT_DIR").isEmpty()) {
        auto* box = m_page->control<QWidget>("dialogExtraConfigInputBox");
        for (QWidget* w = box; w; w = w->parentWidget())
            if (auto* dialog = qobject_cast<core::helpers::ui::MaterialDialog*>(w)) {
                dialog->showDialog();
                break;
            }
        screenshot("extra_dialog", {1300, 900});
    }
    check("chkbxIoTEnabled", false);
    EXPECT_LT(grid->indexOf(row), 0);
}

TEST_F(QorConfigurationFieldsTest, TheExtraDialogNamesItsEntriesAndExplainsThem)
{
    open(AuthRoles::OEM, false, true);
    const auto bundle = core::ServiceGantrelApp::getCoreBundle();
    auto textOf = [&](const char* name) -> QString {
        QWidget* w = m_page->control<QWidget>(name);
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->text();
        return {};
    };
    // Shown texts; a tooltip key names the help the entry carries.
    const struct
    {
        const char* widget;
        const char* text;
        const char* tooltip;
    } rows[] = {
        {"extraConfigTitle", "EXTRA PARAMETER", nullptr},
        {"label_update_source", "Firmware Update Source", "qor_config.extra_dial.fw_upd_source.tooltip"},
        {"label_extra_bike_name", "Bike Name", "qor_config.extra_dial.bike_name.tooltip"},
        {"label_extra_bike_name_help", "up to 30 characters", nullptr},
        {"chkbxFacilityEnabled", "Production Facility", "qor_config.extra_dial.production_facility.tooltip"},
        {"label_extra_production_facility_help", "0 .... 255", nullptr},
        {"chkbxKeySNEnabled", "Key Serial Number", "qor_config.extra_dial.key_sn.tooltip"},
        {"LabelIotMinVersion", "IoT Minimum Version", "qor_config.extra_dial.iot_min_version.tooltip"},
        {"label_extra_iot_min_version_help", "e.g.:2.6.1", nullptr},
        {"chkbxExtraField1Enabled", "Additional Data Field #1", "qor_config.extra_dial.extra_field1.tooltip"},
        {"chkbxExtraField2Enabled", "Additional Data Field #2", "qor_config.extra_dial.extra_field2.tooltip"},
        {"lblBikeNameSetFix", "Set Fix", nullptr},
        {"btn_extra_config_input_skip", "SKIP", nullptr},
        {"btn_extra_config_input_accept", "CONFIRM", nullptr},
    };
    for (const auto& r : rows) {
        ASSERT_NE(m_page->control<QWidget>(r.widget), nullptr) << r.widget;
        EXPECT_EQ(textOf(r.widget), r.text) << r.widget;
        if (r.tooltip) {
            const QString help = bundle->get(QLatin1String(r.tooltip)).value_or(QString());
            EXPECT_FALSE(help.isEmpty()) << r.tooltip;
            EXPECT_EQ(m_page->control<QWidget>(r.widget)->toolTip(), help) << r.widget;
        }
    }
    EXPECT_EQ(m_page->control<QWidget>("chkbxKeySNEnabled")->toolTip(),
              "Enable the entry of a key serial number in the EOL process. If no key serial number has to be entered "
              "because no lock is assembled, disable this option.");
    const QString setFix = bundle->get(QStringLiteral("qor_config.extra_dial.set_fix.tooltip")).value_or(QString());
    EXPECT_FALSE(setFix.isEmpty());
    for (const char* box : {"hBoxBikeNameSetFix", "hBoxFacilitySetFix", "hBoxExtraField1SetFix", "hBoxExtraField2SetFix"})
        EXPECT_EQ(m_page->control<QWidget>(box)->toolTip(), setFix) << box;
    EXPECT_EQ(m_page->control<QLineEdit>("txtFld_extra_config_2")->placeholderText(), "Name");
    EXPECT_EQ(m_page->control<QLineEdit>("txtFld_extra_config_3v")->placeholderText(), "Value (optional)");
}

TEST_F(QorConfigurationFieldsTest, TheKickOverrunNoticeOpensOnlyForTheUsersSwitchOn)
{
    open(AuthRoles::VELKO_SUPERUSER);
    auto* notice = m_page->kickOverrunDialog();
    ASSERT_NE(notice, nullptr);
    check("chkbxOverrunEnabled", true);
    EXPECT_TRUE(notice->isOpen());
    notice->close();
    eventually([&] { return !notice->isOpen(); }, std::chrono::milliseconds(1000));
    check("chkbxOverrunEnabled", false);
    EXPECT_FALSE(notice->isOpen());
    EXPECT_FALSE(m_page->control<QCheckBox>("chkbxOverrunEnabled")->isChecked());
}

TEST_F(QorConfigurationFieldsTest, DialogsKeepEveryReleasedKeyAndCloseOnEnterOrEscape)
{
    open(AuthRoles::VELKO_SUPERUSER);
    m_page->btnPivraControlCheckClick();
    auto* box = m_page->control<QWidget>("pivraControlCheckResultBox");
    core::helpers::ui::MaterialDialog* dialog = nullptr;
    for (QWidget* w = box; w && !dialog; w = w->parentWidget())
        dialog = qobject_cast<core::helpers::ui::MaterialDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isOpen());
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &other);
    EXPECT_TRUE(other.isAccepted());
    EXPECT_TRUE(dialog->isOpen());
    QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &escape);
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(QorConfigurationFieldsTest, ADisplayThatReconnectsIsResetThenResetAndRead)
{
    buildBike();
    open(AuthRoles::VELKO_SUPERUSER);
    showForShots({1300, 1000});
    auto* layout = combo("remoteControlLayoutComboBox");
    ASSERT_TRUE(
        eventually([&] { return layout->currentData().toInt() == static_cast<int>(Display::ControlMapping::FERROW); }));
    m_page->updateDisplayState(ModuleState::APP_CONNECTED);
    ASSERT_TRUE(
        eventually([&] { return layout->currentData().toInt() == static_cast<int>(Display::ControlMapping::FERROW); }));
    m_page->updateDisplayState(ModuleState::DISCONNECTED);
    ASSERT_TRUE(
        eventually([&] { return layout->currentData().toInt() == static_cast<int>(Display::ControlMapping::URBAN); }));
    m_page->updateDisplayState(ModuleState::APP_CONNECTED);
    EXPECT_TRUE(
        eventually([&] { return layout->currentData().toInt() == static_cast<int>(Display::ControlMapping::FERROW); }));
    // The same state again changes nothing: a change would reset the layout (to URBAN) in the
    // work it posts, before it reads, so once that work has run the layout tells.
    m_page->updateDisplayState(ModuleState::APP_CONNECTED);
    QCoreApplication::processEvents();
    EXPECT_EQ(layout->currentData().toInt(), static_cast<int>(Display::ControlMapping::FERROW));
    // The motor's fields go with the motor, and SET VALUES with them.
    ASSERT_TRUE(eventually([&] { return text("txtFldWheelCircumference") == "2250"; }));
    m_page->updateMotorState(ModuleState::DISCONNECTED);
    QCoreApplication::processEvents(); // what the state change posts runs
    EXPECT_EQ(text("txtFldWheelCircumference"), "");
    EXPECT_FALSE(m_page->control<QPushButton>("btnWrite")->isEnabled());
    m_page->btnPivraControlCheckClick();
    screenshot("bike_read_compatibility_check", {1300, 1000});
}

TEST_F(QorConfigurationFieldsTest, SlidersStoreWholeNumbersAndShowThemWithTheirUnit)
{
    open(AuthRoles::VELKO_SUPERUSER);
    struct Case
    {
        int slider;
        double value;
        int stored;
        const char* label;
    };
    for (const Case& c : {Case{0, 123.5, 124, "124 WATT"}, Case{0, 123.4, 123, "123 WATT"},
                          Case{0, 149.5, 150, "150 WATT"}, Case{4, 200.5, 201, "201 WATT"}, Case{8, 42.5, 43, "43 %"}}) {
        SCOPED_TRACE(c.value);
        m_page->sliderMoved(c.slider, c.value);
        const int index = c.slider;
        const auto mode = SupportSetting::kModes[index % 3];
        EXPECT_EQ(values(mode)[static_cast<std::size_t>(index / 3)], c.stored);
        static constexpr const char* labels[] = {
            "auvelMaxPowerLabel",      "merrenMaxPowerLabel",      "braxoMaxPowerLabel",
            "auvelSupportFactorLabel", "merrenSupportFactorLabel", "braxoSupportFactorLabel",
            "auvelRampUpLabel",        "merrenRampUpLabel",        "braxoRampUpLabel"};
        EXPECT_EQ(m_page->control<QLabel>(labels[index])->text(), c.label);
    }
}

TEST_F(QorConfigurationFieldsTest, ThePresetListFollowsTheWorkingValuesByValueNotByHash)
{
    open(AuthRoles::VELKO_SUPERUSER);
    auto* presets = combo("velkoProfilesComboBox");
    // The sliders start on Factory Default, and the list says so.
    EXPECT_EQ(presets->currentIndex(), 0);
    // Mountainbike, the fourth preset.
    moveSliders({{{120, 120, 20}, {300, 260, 40}, {350, 160, 55}}});
    EXPECT_EQ(presets->currentIndex(), 3);
    m_page->sliderMoved(0, 121);
    EXPECT_EQ(presets->currentIndex(), -1);

    // Factory Default with Auvel's ramp-up one lower and support relation 31 higher has the same
    // hash but other values: no preset matches.
    moveSliders({{{120, 120, 15}, {280, 250, 35}, {350, 150, 60}}});
    EXPECT_EQ(presets->currentIndex(), 0);
    moveSliders({{{120, 151, 14}, {280, 250, 35}, {350, 150, 60}}});
    EXPECT_EQ(m_page->powerProfile().hashCode(),
              core::helpers::riding_behaviour::QorCustomizationProfile::FACTORY_DEFAULT().hashCode());
    EXPECT_EQ(presets->currentIndex(), -1);

    // Choosing the preset again brings back all nine of its values.
    presets->setCurrentIndex(0);
    emit presets->activated(0);
    EXPECT_EQ(values(SupportSetting::MODE::AUVEL), (std::array<int, 3>{120, 120, 15}));
    EXPECT_EQ(presets->currentIndex(), 0);
}

TEST_F(QorConfigurationFieldsTest, StoredProfilesAreAdoptedByValueAndReloadedWhenThePageShows)
{
    // Two stored profiles whose Auvel settings differ but hash alike: (100, 200, 50) and (100, 169, 51).
    core::helpers::Preferences node = core::helpers::Preferences::userNode(QStringLiteral("VELKO/QORPROFILES"));
    node.put(QStringLiteral("11111111-d9cb-469f-a165-70867728950e"),
             QString::fromLatin1(QByteArray("first:m:100:200:50:m:280:250:35:m:350:150:60").toBase64()));
    node.put(QStringLiteral("22222222-d9cb-469f-a165-70867728950e"),
             QString::fromLatin1(QByteArray("second:m:100:169:51:m:280:250:35:m:350:150:60").toBase64()));
    ASSERT_TRUE(node.flush());
    open(AuthRoles::DEALER);
    auto* stored = combo("storedProfilesComboBox");
    ASSERT_EQ(stored->count(), 2);
    EXPECT_FALSE(stored->isHidden());
    stored->setCurrentIndex(0);
    emit stored->activated(0);
    EXPECT_EQ(values(SupportSetting::MODE::AUVEL), (std::array<int, 3>{100, 200, 50}));
    stored->setCurrentIndex(1);
    emit stored->activated(1);
    EXPECT_EQ(values(SupportSetting::MODE::AUVEL), (std::array<int, 3>{100, 169, 51}));
    EXPECT_EQ(m_page->powerProfile().getName(), "second");

    // Emptied on disk: the next showing of the page reloads the list and hides it.
    node.remove(QStringLiteral("11111111-d9cb-469f-a165-70867728950e"));
    node.remove(QStringLiteral("22222222-d9cb-469f-a165-70867728950e"));
    ASSERT_TRUE(node.flush());
    m_view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(stored->count(), 0);
    EXPECT_TRUE(stored->isHidden());
    m_view->hide();
}

TEST_F(QorConfigurationFieldsTest, ThePresetListHoldsSevenProfilesForBasicAndEightOtherwise)
{
    for (AuthRoles role : {AuthRoles::BASIC, AuthRoles::DEALER, AuthRoles::OEM_PRODUCTION, AuthRoles::OEM,
                           AuthRoles::VELKO_SERVICE, AuthRoles::VELKO_PRODUCTION, AuthRoles::VELKO_SUPERUSER}) {
        open(role);
        EXPECT_EQ(combo("velkoProfilesComboBox")->count(), role == AuthRoles::BASIC ? 7 : 8) << static_cast<int>(role);
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

} // namespace
} // namespace gantrel::test
