// The Quorra configuration page: the layout per role, and the configuration read from a simulated
// motor and display shown in the fields (text forms, unit conversion, dynamic control changes,
// failed reads, a bus that goes and comes back).
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"
#include "support/basic/LayoutChecks.h"
#include "support/utility/Eventually.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

// The shared wait with a limit in milliseconds.
bool waitFor(const std::function<bool()>& condition, int limitMs = 20000)
{
    return gantrel::test::eventually(condition, std::chrono::milliseconds(limitMs));
}

using QorConfigurationDataControllerTest = QorConfigurationPageFixture;

const QStringList kAllBoxes = {
    "wheelCircumferenceOEMBox", "wheelCircumferenceBox", "wheelCircumferenceMaxAdjustmentBox",
    "bikeMaxSpeedOEMBox",       "bikeMaxSpeedBox",       "maxMotorRPMNoSSBox",
    "batteryModeEnabledBox",    "iotEnabledBox",         "lightInstalledBox",
    "digitalLockEnabledBox",    "gearSensorEnabledBox",  "lightsOnBox",
    "overrunEnabledBox"};

TEST_F(QorConfigurationDataControllerTest, EachRoleLaysOutItsGridButtonsAndEditableFields)
{
    struct Case
    {
        AuthRoles role;
        QStringList boxes;
        QStringList hidden;
        bool wheelEditable, speedEditable, controlEnabled;
    };
    const QStringList top = {"btnSave", "btnLoad", "sep_topbar"};
    const Case cases[] = {
        {AuthRoles::BASIC,
         {"wheelCircumferenceOEMBox", "wheelCircumferenceBox", "wheelCircumferenceMaxAdjustmentBox", "bikeMaxSpeedOEMBox",
          "bikeMaxSpeedBox", "iotEnabledBox", "lightInstalledBox", "lightsOnBox", "overrunEnabledBox"},
         top + QStringList{"btnSetTime"},
         false,
         false,
         false},
        {AuthRoles::DEALER,
         {"wheelCircumferenceOEMBox", "wheelCircumferenceBox", "wheelCircumferenceMaxAdjustmentBox",
          "bikeMaxSpeedOEMBox", "bikeMaxSpeedBox", "iotEnabledBox", "lightInstalledBox", "digitalLockEnabledBox",
          "gearSensorEnabledBox", "lightsOnBox", "overrunEnabledBox"},
         top,
         true,
         true,
         true},
        {AuthRoles::OEM_PRODUCTION, kAllBoxes,
         top + QStringList{"btnSetTime", "btnWrite", "btnPivraControlCheck", "profilesBox"}, false, false, false},
        {AuthRoles::OEM, kAllBoxes, {}, false, true, true},
        {AuthRoles::VELKO_SERVICE, kAllBoxes, {}, false, true, true},
        {AuthRoles::VELKO_PRODUCTION, kAllBoxes, {}, true, true, true},
        {AuthRoles::VELKO_SUPERUSER, kAllBoxes, {}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.role));
        open(c.role);
        EXPECT_EQ(gridBoxes(), c.boxes);
        for (const char* b : {"btnSave", "btnLoad", "sep_topbar", "btnSetTime", "btnWrite", "btnRefresh",
                              "btnPivraControlCheck", "profilesBox"})
            EXPECT_EQ(shown(b), !c.hidden.contains(QLatin1String(b))) << b;
        EXPECT_EQ(!m_page->control<QLineEdit>("txtFldWheelCircumference")->isReadOnly(), c.wheelEditable);
        EXPECT_EQ(!m_page->control<QLineEdit>("txtFldBikeMaxSpeed")->isReadOnly(), c.speedEditable);
        EXPECT_EQ(m_page->control<QComboBox>("remoteControlTypeComboBox")->isEnabled(), c.controlEnabled);
        EXPECT_NE(m_page->control<QPushButton>("btnRefresh")->text(), QStringLiteral("REFRESH")) << "an icon, not a word";
        // The gear-ratio rows explain themselves to every role, through an information icon.
        for (const char* tip : {"chainringsTooltip", "cassetteTooltip", "hubGearTypeTooltip", "hubGearRatioTooltip"}) {
            auto* icon = m_page->control<QLabel>(tip);
            ASSERT_NE(icon, nullptr) << tip;
            EXPECT_FALSE(icon->toolTip().isEmpty()) << tip;
            EXPECT_NE(icon->text(), QStringLiteral("?")) << tip;
        }
        // Light On by Default follows Light Installed for every role.
        auto* installed = m_page->control<QCheckBox>("chkbxLightInstalled");
        auto* lightsOn = m_page->control<QCheckBox>("chkbxLightsOn");
        installed->setChecked(true);
        EXPECT_EQ(lightsOn->isEnabled(), c.role != AuthRoles::OEM_PRODUCTION);
        lightsOn->setChecked(true);
        installed->setChecked(false);
        EXPECT_FALSE(lightsOn->isEnabled());
        EXPECT_FALSE(lightsOn->isChecked());
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

TEST_F(QorConfigurationDataControllerTest, HeaderButtonsKeepTheirWholeTextsAtEveryWidth)
{
    // The page as wide as the main window leaves it beside its 260 px side menu, held to that
    // width as the window holds it (not widened to its layout's minimum).
    QWidget host;
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
        const auto bundle =
            core::helpers::MessageBundle::fromFile(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_")
                                                       + language + QStringLiteral(".properties"),
                                                   language);
        ASSERT_TRUE(bundle);
        m_page.reset();
        delete m_view;
        m_page = std::make_shared<TestPage>();
        m_view = QorConfigurationDataController::buildView();
        core::ViewLoader::resolveTexts(m_view, bundle);
        m_page->attach(m_system, AuthRoles::VELKO_SUPERUSER, false);
        m_page->bindView(m_view);
        m_page->onLoad();
        m_page->onLayOut();
        m_view->setParent(&host);
        host.setStyleSheet(core::ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        host.show();
        m_view->show();
        auto* bar = m_view->findChild<QWidget*>(QStringLiteral("topBar"));
        ASSERT_TRUE(bar);
        for (const int width : {1000, 1366, 1600}) {
            SCOPED_TRACE(language.toStdString() + " " + std::to_string(width));
            host.resize(width - 260, 900);
            m_view->setGeometry(0, 0, width - 260, 900);
            settleLayouts();
            int shown = 0;
            for (const QPushButton* button : bar->findChildren<QPushButton*>()) {
                if (!button->isVisibleTo(m_view))
                    continue;
                ++shown;
                const QRect at(button->mapTo(bar, QPoint(0, 0)), button->size());
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
                EXPECT_TRUE(bar->rect().contains(at)) << button->text().toStdString();
            }
            EXPECT_EQ(shown, 5);
            EXPECT_EQ(cutTexts(*bar), QStringList());
        }
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

TEST_F(QorConfigurationDataControllerTest, SpeedLabelsNameTheUnitAndWheelLabelsMillimetres)
{
    for (bool imperial : {false, true}) {
        open(AuthRoles::VELKO_SUPERUSER, imperial);
        const QString unit = imperial ? QStringLiteral(" (miles/h)") : QStringLiteral(" (km/h)");
        EXPECT_TRUE(m_page->control<QLabel>("lbl_max_bike_speed")->text().endsWith(unit));
        EXPECT_TRUE(m_page->control<QLabel>("lbl_max_bike_speed1")->text().endsWith(unit));
        EXPECT_TRUE(m_page->control<QLabel>("lbl_wheel_circumference")->text().endsWith(QStringLiteral(" (mm)")));
        EXPECT_TRUE(m_page->control<QLabel>("lbl_wheel_circumference_oem")->text().endsWith(QStringLiteral(" (mm)")));
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

TEST_F(QorConfigurationDataControllerTest, AConnectedBikeIsReadAndShownInTheFields)
{
    buildBike();
    auto& page = open(AuthRoles::VELKO_SUPERUSER);
    ASSERT_TRUE(eventually(
        [&] { return text("txtFldWheelCircumference") == "2250" && text("txtFldBleBondigKey") == "123456"; }));
    EXPECT_EQ(text("txtFldWheelCircumferenceOEM"), "2300");
    EXPECT_EQ(text("txtFldWheelCircumferenceMaxAdjustment"), "5");
    EXPECT_EQ(text("txtFldBikeMaxSpeed"), "25.0");
    EXPECT_EQ(text("txtFldMaxMotorRPMNoSS"), "4000");
    EXPECT_EQ(text("txtFldChainring1"), "36");
    EXPECT_EQ(text("txtFldChainring2"), ""); // 0 teeth
    EXPECT_EQ(text("txtFldCassette1"), "42");
    EXPECT_EQ(text("txtFldHubGearRatio1"), ""); // ratio 0.0
    EXPECT_EQ(text("txtFldHubGearRatio2"), "1.5");
    EXPECT_EQ(text("txtFldANTDeviceID"), "4711");
    EXPECT_TRUE(page.control<QCheckBox>("chkbxOverrunEnabled")->isChecked());
    EXPECT_FALSE(page.kickOverrunDialog()->isOpen()); // set by the page, no warning
    EXPECT_EQ(page.control<QComboBox>("remoteControlTypeComboBox")->currentText(), "Pivra Control");
    EXPECT_EQ(page.control<QComboBox>("remoteControlLayoutComboBox")->currentText(), "Mountainbike");
    EXPECT_TRUE(page.control<QPushButton>("btnSave")->isEnabled());
    const auto& settings = *page.powerProfile().getSettings();
    using Mode = core::helpers::riding_behaviour::QorSupportSetting::MODE;
    EXPECT_EQ(settings.at(Mode::MERREN).getMaxPower(), 200);
    EXPECT_EQ(settings.at(Mode::BRAXO).getSupportFactor(), 350);
    EXPECT_EQ(settings.at(Mode::AUVEL).getRampUp(), 10);
    EXPECT_EQ(page.control<QLabel>("merrenMaxPowerLabel")->text(), "200 WATT");

    // The user switching KickOverrun on gets the warning.
    page.control<QCheckBox>("chkbxOverrunEnabled")->setChecked(false);
    page.control<QCheckBox>("chkbxOverrunEnabled")->setChecked(true);
    EXPECT_TRUE(page.kickOverrunDialog()->isOpen());
}

TEST_F(QorConfigurationDataControllerTest, ADroppedBusEmptiesTheFieldsAndOffersNoWriteUntilTheBikeIsBack)
{
    buildBike();
    auto& page = open(AuthRoles::VELKO_SUPERUSER);
    const char* motorFields[] = {"txtFldWheelCircumference", "txtFldWheelCircumferenceOEM",
                                 "txtFldBikeMaxSpeed",       "txtFldMaxMotorRPMNoSS",
                                 "txtFldChainring1",         "txtFldCassette1"};
    const char* displayFields[] = {"txtFldBleBondigKey", "txtFldANTDeviceID"};
    auto* write = page.control<QPushButton>("btnWrite");
    const auto shownAndWritable = [&] {
        return text("txtFldWheelCircumference") == "2250" && text("txtFldBleBondigKey") == "123456"
               && write->isEnabled() && page.control<QLabel>("merrenMaxPowerLabel")->text() == "200 WATT";
    };
    ASSERT_TRUE(waitFor(shownAndWritable));

    m_system->forceSetCANInterface(nullptr);
    ASSERT_TRUE(waitFor([&] {
        return m_system->getMotor()->getState() == ModuleState::DISCONNECTED
               && m_system->getDisplay()->getState() == ModuleState::DISCONNECTED && !write->isEnabled()
               && text("txtFldBleBondigKey").isEmpty();
    }));
    for (const char* name : motorFields)
        EXPECT_EQ(text(name), QString()) << name;
    for (const char* name : displayFields)
        EXPECT_EQ(text(name), QString()) << name;
    EXPECT_FALSE(page.control<QPushButton>("btnSave")->isEnabled());
    EXPECT_FALSE(page.control<QPushButton>("btnPivraControlCheck")->isEnabled());
    EXPECT_EQ(page.powerProfile().getSettings(),
              QorConfigurationDataController::Profile::FACTORY_DEFAULT().getSettings());
    EXPECT_TRUE(page.supportValuesUnknown());
    EXPECT_TRUE(page.control<QLabel>("supportValuesNotReadLabel")->text().startsWith("No motor answers"));

    m_system->forceSetCANInterface(m_bike->toolEnd());
    EXPECT_TRUE(waitFor(shownAndWritable));
    EXPECT_EQ(text("txtFldANTDeviceID"), "4711");
    EXPECT_TRUE(page.control<QPushButton>("btnSave")->isEnabled());
    EXPECT_FALSE(page.supportValuesUnknown());
}

TEST_F(QorConfigurationDataControllerTest, WithoutAMotorTheSlidersShowTheFactoryDefaultAndSayWhy)
{
    auto& page = open(AuthRoles::VELKO_SUPERUSER, false, true);
    m_view->show();
    EXPECT_FALSE(page.control<QPushButton>("btnWrite")->isEnabled());
    auto* notice = page.control<QLabel>("supportValuesNotReadLabel");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(),
              "No motor answers: the sliders show the factory default until the motor's own values are read.");
    const auto& settings = *QorConfigurationDataController::Profile::FACTORY_DEFAULT().getSettings();
    using Mode = core::helpers::riding_behaviour::QorSupportSetting::MODE;
    EXPECT_EQ(page.control<QLabel>("merrenMaxPowerLabel")->text(),
              QString::number(settings.at(Mode::MERREN).getMaxPower()) + " WATT");
}

TEST_F(QorConfigurationDataControllerTest, ImperialSpeedsAreConvertedForDisplay)
{
    struct Case
    {
        double kmh;
        const char* shown;
    };
    for (const Case& c : {Case{25.0, "15.5"}, Case{45.0, "28"}, Case{32.0, "20"}}) {
        SCOPED_TRACE(c.kmh);
        buildBike(c.kmh);
        open(AuthRoles::VELKO_SUPERUSER, true);
        EXPECT_TRUE(eventually([&] { return text("txtFldBikeMaxSpeedOEM") == QLatin1String(c.shown); }))
            << text("txtFldBikeMaxSpeedOEM").toStdString();
        m_page.reset();
        delete m_view;
        m_view = nullptr;
        m_system.reset();
        m_bike.reset();
    }
}

TEST_F(QorConfigurationDataControllerTest, ADigitalRingIsShownAsRingWithoutTheConfirmation)
{
    buildBike(25.0, 36, 0.0, Display::ControlType::RING_DIGITAL);
    auto& page = open(AuthRoles::VELKO_SUPERUSER);
    auto* combo = page.control<QComboBox>("remoteControlTypeComboBox");
    ASSERT_TRUE(eventually([&] { return text("txtFldBleBondigKey") == "123456"; }));
    EXPECT_EQ(combo->currentText(), "Orrin Control");
    EXPECT_EQ(combo->currentData().toInt(), static_cast<int>(Display::ControlType::RING));
    EXPECT_TRUE(page.control<QWidget>("remoteControlLayoutBox")->isVisibleTo(m_view));
    EXPECT_FALSE(m_view->findChild<QWidget*>("controlTypeWarningBox")->isVisible());
}

TEST_F(QorConfigurationDataControllerTest, AFailedMotorReadShowsNothingAndPrintsItsLine)
{
    buildBike();
    m_simMotor->module().reject(MP::WHEEL_CIRCUMFERENCE.getParams()[0]->getId(), 3);
    auto& page = open(AuthRoles::VELKO_SUPERUSER);
    ASSERT_TRUE(eventually([&] { return m_console->lines().contains("E Error reading motor parameters"); },
                           std::chrono::milliseconds(8000)))
        << m_console->lines().join('\n').toStdString();
    ASSERT_TRUE(eventually([&] { return text("txtFldBleBondigKey") == "123456"; }));
    EXPECT_EQ(text("txtFldWheelCircumferenceOEM"), "");
    EXPECT_EQ(text("txtFldChainring1"), "");
    EXPECT_FALSE(page.control<QPushButton>("btnSave")->isEnabled());
}

TEST_F(QorConfigurationDataControllerTest, TheSupportModeSectionNamesItsModesRowsAndProfileLists)
{
    auto& page = open(AuthRoles::VELKO_SERVICE, false, true);
    const auto bundle = core::ServiceGantrelApp::getCoreBundle();
    auto* grid = page.control<QGridLayout>("ridingBehaviorContainer");
    ASSERT_NE(grid, nullptr);
    auto at = [&](int row, int column) -> QWidget* {
        auto* item = grid->itemAtPosition(row, column);
        return item ? item->widget() : nullptr;
    };
    // Each mode's title heads the column of that mode's three sliders.
    const struct
    {
        const char* title;
        const char* text;
        const char* boxes[3];
    } modes[] = {
        {"auvelModeTitle", "AUVEL MODE", {"auvelMaxPowerBox", "auvelSupportFactorBox", "auvelRampUpBox"}},
        {"merrenModeTitle", "MERREN MODE", {"merrenMaxPowerBox", "merrenSupportFactorBox", "merrenRampUpBox"}},
        {"braxoModeTitle", "BRAXO MODE", {"braxoMaxPowerBox", "braxoSupportFactorBox", "braxoRampUpBox"}},
    };
    for (int c = 0; c < 3; ++c) {
        ASSERT_NE(at(0, c + 1), nullptr) << c;
        EXPECT_EQ(at(0, c + 1)->objectName(), modes[c].title);
        EXPECT_EQ(page.control<QLabel>(modes[c].title)->text(), modes[c].text);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(at(r + 1, c + 1)->objectName(), modes[c].boxes[r]) << modes[c].title << r;
    }
    // Each row starts with its title, whose help shows on the title and on its information icon.
    const struct
    {
        const char* title;
        const char* text;
        const char* tip;
        const char* icon;
    } rows[] = {
        {"maxPowerRowTitle", "MAX POWER", "qor_config.max_power.tooltip", "maxPowerInfoIcon"},
        {"supportRelationRowTitle", "SUPPORT RELATION", "qor_config.support_relation.tooltip", "supportRelationInfoIcon"},
        {"rampUpRowTitle", "RAMP-UP", "qor_config.ramp_up.tooltip", "rampUpInfoIcon"},
    };
    for (int r = 0; r < 3; ++r) {
        auto* title = page.control<QLabel>(rows[r].title);
        ASSERT_NE(title, nullptr) << rows[r].title;
        EXPECT_TRUE(at(r + 1, 0) && at(r + 1, 0)->isAncestorOf(title)) << rows[r].title;
        EXPECT_EQ(title->text(), rows[r].text);
        const QString help = bundle->get(QLatin1String(rows[r].tip)).value_or(QString());
        EXPECT_FALSE(help.isEmpty()) << rows[r].tip;
        EXPECT_EQ(title->toolTip(), help);
        auto* icon = page.control<QWidget>(rows[r].icon);
        ASSERT_NE(icon, nullptr) << rows[r].icon;
        EXPECT_EQ(icon->toolTip(), help);
    }
    EXPECT_EQ(page.control<QLabel>("velkoProfilesCaption")->text(), "Apply VELKO profile");
    auto* stored = page.control<QLabel>("storedProfilesCaption");
    EXPECT_EQ(stored->text(), "Apply Strored profile");
    EXPECT_TRUE(page.control<QWidget>("storedProfilesBox")->isAncestorOf(stored));
}

TEST_F(QorConfigurationDataControllerTest, SupportValuesTheMotorDidNotGiveAreMarkedUntilValuesArrive)
{
    using Profile = QorConfigurationDataController::Profile;
    buildBike();
    m_simMotor->module().reject(MP::WHEEL_CIRCUMFERENCE.getParams()[0]->getId(), 3);
    auto& page = open(AuthRoles::VELKO_SUPERUSER, false, true);
    m_view->show();
    auto* notice = page.control<QLabel>("supportValuesNotReadLabel");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible()); // nothing is known to be missing before the read ends
    ASSERT_TRUE(waitFor([&] { return notice->isVisible(); }, 8000)) << m_console->lines().join('\n').toStdString();
    EXPECT_TRUE(page.supportValuesUnknown());
    EXPECT_TRUE(notice->text().contains("factory default")) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains("SET VALUES")) << notice->text().toStdString();
    EXPECT_EQ(page.powerProfile().getSettings(), Profile::FACTORY_DEFAULT().getSettings());

    // Values chosen by the user replace the notice.
    auto* combo = page.control<QComboBox>("velkoProfilesComboBox");
    const auto presets = Profile::getDefaultProfiles(AuthRoles::VELKO_SUPERUSER);
    int pick = -1;
    for (int i = 0; i < combo->count() && pick < 0; ++i)
        if (presets[i].getSettings() != page.powerProfile().getSettings())
            pick = i;
    ASSERT_GE(pick, 0);
    combo->setCurrentIndex(pick);
    emit combo->activated(pick);
    EXPECT_FALSE(notice->isVisible());

    // A read that gives the values clears it too.
    page.setSupportValuesUnknown(true);
    m_simMotor->module().clearRejections();
    page.readMotorConfiguration();
    ASSERT_TRUE(waitFor([&] { return !notice->isVisible(); }, 8000));
    EXPECT_EQ(page.control<QLabel>("merrenMaxPowerLabel")->text(), "200 WATT");
}

TEST_F(QorConfigurationDataControllerTest, ChoosingAPresetCopiesItIntoTheWorkingProfileAndSliders)
{
    using Profile = QorConfigurationDataController::Profile;
    using Mode = core::helpers::riding_behaviour::QorSupportSetting::MODE;
    for (auto [role, count] : {std::pair{AuthRoles::BASIC, 7}, std::pair{AuthRoles::DEALER, 8}}) {
        SCOPED_TRACE(static_cast<int>(role));
        auto& page = open(role);
        auto* combo = page.control<QComboBox>("velkoProfilesComboBox");
        ASSERT_EQ(combo->count(), count);
        const auto presets = Profile::getDefaultProfiles(role);
        // The first preset whose values differ from the working profile's.
        int pick = -1;
        for (int i = 0; i < count && pick < 0; ++i)
            if (presets[i].getSettings() != page.powerProfile().getSettings())
                pick = i;
        ASSERT_GE(pick, 0);
        combo->setCurrentIndex(pick);
        emit combo->activated(pick);
        EXPECT_EQ(page.powerProfile().getSettings(), presets[pick].getSettings());
        EXPECT_NE(page.powerProfile().getId(), presets[pick].getId()); // a copy with an id of its own
        const auto& braxo = page.powerProfile().getSettings()->at(Mode::BRAXO);
        EXPECT_EQ(page.control<QLabel>("braxoMaxPowerLabel")->text(), QString::number(braxo.getMaxPower()) + " WATT");
        EXPECT_EQ(page.control<QSlider>("braxoRampUpSlider")->value(), braxo.getRampUp());

        // Choosing the same values again keeps the working profile.
        const auto id = page.powerProfile().getId();
        emit combo->activated(pick);
        EXPECT_EQ(page.powerProfile().getId(), id);
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

} // namespace
} // namespace gantrel::test
