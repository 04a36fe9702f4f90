// Import of configuration files into the configuration page: a good file fills the form, the
// support profile and the extra-parameter dialog; a file that cannot be imported leaves every
// control as it was and says why on the console.
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using gq::motor::GearHubType;
using SupportSetting = core::helpers::riding_behaviour::QorSupportSetting;

// Mountainbike's values.
const QByteArray kProfile = "<Profile><Mode level=\"1\" maxPower=\"120\" rampUp=\"20\" supportFactor=\"120\"/>"
                            "<Mode level=\"2\" maxPower=\"300\" rampUp=\"40\" supportFactor=\"260\"/>"
                            "<Mode level=\"3\" maxPower=\"350\" rampUp=\"55\" supportFactor=\"160\"/></Profile>";

const QByteArray kFullConfiguration =
    "<configuration><wheel_circumference>2250</wheel_circumference>"
    "<wheel_circumference_max_adjustment>5</wheel_circumference_max_adjustment>"
    "<oem_max_bike_speed>25.0</oem_max_bike_speed><user_max_bike_speed>20.0</user_max_bike_speed>"
    "<software_lock_enabled>yes</software_lock_enabled><iot_installed>yes</iot_installed>"
    "<gear_sensor_installed>no</gear_sensor_installed><lights_installed>yes</lights_installed>"
    "<light_on_by_default>yes</light_on_by_default><enable_overrun>yes</enable_overrun>"
    "<battery_installed>no</battery_installed><max_motor_rpm_no_ss>4000</max_motor_rpm_no_ss>"
    "<small_chainring>0</small_chainring><big_chainring>40</big_chainring>"
    "<small_cassette>0</small_cassette><big_cassette>20</big_cassette>"
    "<hub_gear_type>Other</hub_gear_type><small_hub_gear_ratio>0.53</small_hub_gear_ratio>"
    "<big_hub_gear_ratio>1.7</big_hub_gear_ratio><min_gear_ratio>1.0</min_gear_ratio><max_gear_ratio>3.0</max_gear_ratio>"
    "<control_type>pivra_control</control_type><control_layout>mountainbike</control_layout>"
    + kProfile + "</configuration>";

const QByteArray kFullExtra = "<extra_configuration><force_update_source>online</force_update_source>"
                              "<bike_name fixed=\"yes\">City One</bike_name>"
                              "<bike_assembly_facility fixed=\"no\">42</bike_assembly_facility><key_serial_number/>"
                              "<iot_min_version>1.2.3</iot_min_version>"
                              "<oem_field_name_1 fixed=\"yes\" name=\"Frame\">F-77</oem_field_name_1>"
                              "</extra_configuration>";

class QorConfigurationImportTest : public QorConfigurationPageFixture
{
public:
    QString write(const QByteArray& content, const char* name = "config.xml")
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    QString file(const QByteArray& configuration, const QByteArray& extra = {})
    {
        return write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorra><version>2.0</version>" + configuration + extra
                     + "</Quorra>");
    }
    bool on(const char* name) const { return m_page->control<QCheckBox>(name)->isChecked(); }
    int data(const char* name) const { return m_page->control<QComboBox>(name)->currentData().toInt(); }
    int index(const char* name) const { return m_page->control<QComboBox>(name)->currentIndex(); }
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
    // Every text, toggle, list choice and slider of the view.
    QStringList snapshot() const
    {
        QStringList state;
        for (auto* f : m_view->findChildren<QLineEdit*>())
            state << f->objectName() + "=" + f->text();
        for (auto* c : m_view->findChildren<QCheckBox*>())
            state << c->objectName() + (c->isChecked() ? "=on" : "=off");
        for (auto* c : m_view->findChildren<QComboBox*>())
            state << c->objectName() + "=" + QString::number(c->currentIndex());
        for (auto* s : m_view->findChildren<QSlider*>())
            state << s->objectName() + "=" + QString::number(s->value());
        return state;
    }
    std::array<int, 3> auvel() const
    {
        const auto& s = m_page->powerProfile().getSettings()->at(SupportSetting::MODE::AUVEL);
        return {s.getMaxPower(), s.getSupportFactor(), s.getRampUp()};
    }

    QTemporaryDir m_dir;
};

TEST_F(QorConfigurationImportTest, AGoodFileFillsTheFormTheProfileAndTheExtraDialog)
{
    open(AuthRoles::VELKO_SUPERUSER);
    ASSERT_TRUE(m_page->loadConfigurationFile(file(kFullConfiguration, kFullExtra)));
    EXPECT_EQ(text("txtFldWheelCircumferenceOEM"), "2250");
    EXPECT_EQ(text("txtFldWheelCircumference"), "2250");
    EXPECT_EQ(text("txtFldWheelCircumferenceMaxAdjustment"), "5");
    EXPECT_EQ(text("txtFldBikeMaxSpeedOEM"), "25.0");
    EXPECT_EQ(text("txtFldBikeMaxSpeed"), "20.0");
    EXPECT_EQ(text("txtFldMaxMotorRPMNoSS"), "4000");
    EXPECT_TRUE(on("chkbxDigitalLockEnabled"));
    EXPECT_TRUE(on("chkbxIoTEnabled"));
    EXPECT_FALSE(on("chkbxGearSensorEnabled"));
    EXPECT_TRUE(on("chkbxLightInstalled"));
    EXPECT_TRUE(on("chkbxLightsOn"));
    EXPECT_FALSE(on("chkbxBatteryModeEnabled"));
    EXPECT_TRUE(on("chkbxOverrunEnabled"));
    EXPECT_FALSE(m_page->kickOverrunDialog()->isOpen());
    EXPECT_EQ(data("hubGearTypeComboBox"), static_cast<int>(GearHubType::OTHER));
    EXPECT_EQ(text("txtFldChainring1"), "40");
    EXPECT_EQ(text("txtFldChainring2"), "");
    EXPECT_EQ(text("txtFldCassette1"), "20");
    EXPECT_EQ(text("txtFldHubGearRatio1"), "1.7");
    EXPECT_EQ(text("txtFldHubGearRatio2"), "0.53");
    EXPECT_EQ(data("remoteControlTypeComboBox"), static_cast<int>(Display::ControlType::MODE));
    EXPECT_EQ(data("remoteControlLayoutComboBox"), static_cast<int>(Display::ControlMapping::FERROW));
    // The profile becomes the working profile, the sliders show it, and the preset list finds it.
    EXPECT_EQ(auvel(), (std::array<int, 3>{120, 120, 20}));
    EXPECT_EQ(m_page->control<QSlider>("merrenSupportFactorSlider")->value(), 260);
    EXPECT_EQ(index("velkoProfilesComboBox"), 3);
    // The extra-parameter dialog.
    EXPECT_EQ(index("updateSourceComboBox"), 1);
    EXPECT_EQ(text("txtFld_extra_bike_name"), "City One");
    EXPECT_TRUE(on("chkbxBikeNameSetFix"));
    EXPECT_TRUE(on("chkbxFacilityEnabled"));
    EXPECT_EQ(text("txtFld_extra_production_facility"), "42");
    EXPECT_FALSE(on("chkbxFacilitySetFix"));
    EXPECT_TRUE(on("chkbxKeySNEnabled"));
    EXPECT_TRUE(on("chkbxIotMinVersionEnabled"));
    EXPECT_EQ(text("txtFld_extra_iot_min_version"), "1.2.3");
    EXPECT_TRUE(on("chkbxExtraField1Enabled"));
    EXPECT_EQ(text("txtFld_extra_config_2"), "Frame");
    EXPECT_EQ(text("txtFld_extra_config_2v"), "F-77");
    EXPECT_TRUE(on("chkbxExtraField1SetFix"));
    EXPECT_FALSE(on("chkbxExtraField2Enabled"));
    EXPECT_TRUE(m_page->validate(true)) << m_page->validationString().toStdString();
    m_page->control<QLineEdit>("txtFldBikeMaxSpeed")->setText(QStringLiteral("30"));
    screenshot("imported_page");
}

TEST_F(QorConfigurationImportTest, TheImportButtonImportsTheChosenFileAndACancelDoesNothing)
{
    open(AuthRoles::VELKO_SUPERUSER);
    const QStringList before = snapshot();
    m_console->clear();
    m_page->control<QPushButton>("btnLoad")->click();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(m_console->lines().isEmpty());
    m_page->importChoice = file(kFullConfiguration, kFullExtra);
    m_page->control<QPushButton>("btnLoad")->click();
    EXPECT_EQ(text("txtFldWheelCircumference"), "2250");
}

TEST_F(QorConfigurationImportTest, SpeedsAreShownInTheUsersUnit)
{
    open(AuthRoles::VELKO_SUPERUSER, true);
    ASSERT_TRUE(m_page->loadConfigurationFile(
        file("<configuration><oem_max_bike_speed>25.0</oem_max_bike_speed>" + kProfile + "</configuration>")));
    EXPECT_EQ(text("txtFldBikeMaxSpeedOEM"), "15.5");
}

TEST_F(QorConfigurationImportTest, TheUpdateSourceFollowsTheFilesText)
{
    struct Case
    {
        QByteArray extra;
        int index;
    };
    open(AuthRoles::OEM);
    for (const Case& c : {Case{"<force_update_source>online</force_update_source>", 1},
                          Case{"<force_update_source>local</force_update_source>", 2},
                          Case{"<force_update_source>Local</force_update_source>", 2},
                          Case{"<force_update_source>Online</force_update_source>", 2}, Case{"", 0}}) {
        SCOPED_TRACE(c.extra.toStdString());
        ASSERT_TRUE(m_page->loadConfigurationFile(file("<configuration>" + kProfile + "</configuration>",
                                                       "<extra_configuration>" + c.extra + "</extra_configuration>")));
        EXPECT_EQ(index("updateSourceComboBox"), c.index);
    }
}

TEST_F(QorConfigurationImportTest, AbsentValuesEmptyTheGearingAndAnEmptyExtraTableResetsTheDialog)
{
    open(AuthRoles::VELKO_SUPERUSER);
    ASSERT_TRUE(m_page->loadConfigurationFile(file(kFullConfiguration, kFullExtra)));
    ASSERT_TRUE(m_page->loadConfigurationFile(
        file("<configuration><small_chainring>0</small_chainring><hub_gear_type>Sturmey Archer</hub_gear_type>"
             "<control_type>stavel_control</control_type><control_layout>urban</control_layout>"
             + kProfile + "</configuration>")));
    // An unknown hub text selects the first entry of the list.
    EXPECT_EQ(index("hubGearTypeComboBox"), 0);
    EXPECT_EQ(text("txtFldChainring1"), "");
    EXPECT_EQ(text("txtFldCassette1"), "");
    EXPECT_EQ(text("txtFldHubGearRatio1"), "");
    EXPECT_EQ(data("remoteControlTypeComboBox"), static_cast<int>(Display::ControlType::ROAD));
    EXPECT_EQ(m_page->control<QComboBox>("remoteControlLayoutComboBox")->count(), 0);
    // Values the file does not name stay as they were.
    EXPECT_EQ(text("txtFldWheelCircumference"), "2250");
    EXPECT_TRUE(on("chkbxLightsOn"));
    for (const char* name : {"txtFld_extra_bike_name", "txtFld_extra_production_facility",
                             "txtFld_extra_iot_min_version", "txtFld_extra_config_2", "txtFld_extra_config_2v"})
        EXPECT_EQ(text(name), "") << name;
    for (const char* name : {"chkbxBikeNameSetFix", "chkbxFacilityEnabled", "chkbxKeySNEnabled",
                             "chkbxIotMinVersionEnabled", "chkbxExtraField1Enabled", "chkbxExtraField1SetFix"})
        EXPECT_FALSE(on(name)) << name;
    EXPECT_EQ(index("updateSourceComboBox"), 0);

    ASSERT_TRUE(m_page->loadConfigurationFile(file("<configuration>" + kProfile + "</configuration>")));
    EXPECT_EQ(index("hubGearTypeComboBox"), m_page->control<QComboBox>("hubGearTypeComboBox")->findData(0));
}

TEST_F(QorConfigurationImportTest, AFileWithoutAProfileKeepsTheWorkingProfileAndTheSliders)
{
    open(AuthRoles::VELKO_SUPERUSER);
    m_page->sliderMoved(0, 200);
    const auto profileBefore = m_page->powerProfile().getSettings();
    ASSERT_TRUE(
        m_page->loadConfigurationFile(file("", "<extra_configuration><bike_name>B</bike_name></extra_configuration>")));
    EXPECT_EQ(m_page->powerProfile().getSettings(), profileBefore);
    EXPECT_EQ(m_page->control<QSlider>("auvelMaxPowerSlider")->value(), 200);
    EXPECT_EQ(text("txtFld_extra_bike_name"), "B");
    // The write still finds a complete profile to send.
    EXPECT_EQ(auvel()[0], 200);
}

TEST_F(QorConfigurationImportTest, AFileThatCannotBeImportedLeavesTheViewUnchanged)
{
    struct Case
    {
        const char* what;
        std::function<QString(QorConfigurationImportTest&)> path;
        QString reason;
    };
    const Case cases[] = {
        {"missing file", [](QorConfigurationImportTest& t) { return t.m_dir.filePath("none.xml"); },
         "File is not reachable"},
        {"a folder", [](QorConfigurationImportTest& t) { return t.m_dir.path(); }, "File is not reachable"},
        {"empty file", [](QorConfigurationImportTest& t) { return t.write(""); }, "File has wrong format"},
        {"not XML", [](QorConfigurationImportTest& t) { return t.write("<Quorra><configuration>"); },
         "File has wrong format"},
        {"configuration without a profile",
         [](QorConfigurationImportTest& t) {
             return t.file("<configuration><wheel_circumference>2000</wheel_circumference></configuration>");
         },
         "File has wrong format"},
        {"a bad number after good values",
         [](QorConfigurationImportTest& t) {
             return t.file(
                 "<configuration><wheel_circumference>2000</wheel_circumference><lights_installed>yes</lights_installed>"
                 "<big_chainring>forty</big_chainring>"
                 + kProfile + "</configuration>");
         },
         "For input string: \"forty\""},
    };
    open(AuthRoles::VELKO_SUPERUSER);
    ASSERT_TRUE(m_page->loadConfigurationFile(file(kFullConfiguration, kFullExtra)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = snapshot();
        m_console->clear();
        EXPECT_FALSE(m_page->loadConfigurationFile(c.path(*this)));
        EXPECT_EQ(snapshot(), before);
        QStringList lines = m_console->lines();
        lines.removeIf([](const QString& l) { return l.contains(QLatin1String("Debug>>")); });
        EXPECT_EQ(lines, (QStringList{"E " + c.reason, "E There was an exception opening the File Chooser"}));
    }
}

} // namespace
} // namespace gantrel::test
