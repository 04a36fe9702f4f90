// The configuration page's input checks: the field rules, the fields each role has examined
// before a write or an export, the remote-control check against the display, the compatibility
// dialog and the gear-ratio set built from the gearing fields.
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"
#include "basic/controllers/quorra/QorConfigurationRules.h"
#include "core/GantrelVariant.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/VelkoColors.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <thread>

namespace gantrel::test {
namespace {

using basic::controllers::QorConfigurationRules;
using gq::motor::GearHubType;

class QorConfigurationValidationTest : public QorConfigurationPageFixture
{
protected:
    // A bike of one motor and one display with the given identities, bound to the system.
    void buildPlainBike(std::uint32_t motorFw, test::quorra::SimulatedDisplay::Options display = {})
    {
        m_bike = std::make_unique<test::quorra::SimulatedQuorraBike>();
        test::quorra::SimulatedMotor::Options motor;
        motor.fwVersion = motorFw;
        m_bike->add<test::quorra::SimulatedMotor>(motor).setProductionData(QStringLiteral("1234567890123456"));
        m_bike->add<test::quorra::SimulatedDisplay>(display);
        m_manager = std::make_unique<connectivity::CANManager>(connectivity::CANManager::Dependencies{});
        m_system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, m_manager.get(), {}, {}});
        m_system->forceSetCANInterface(m_bike->toolEnd());
        ASSERT_TRUE(eventually([&] {
            return m_system->getMotor()->isAppConnected() && m_system->getDisplay()->isAppConnected()
                   && m_system->getDisplay()->getHWVersion() == display.hwVersion;
        }));
    }
    void closePage()
    {
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
    void type(const char* name, const QString& text) { m_page->control<QLineEdit>(name)->setText(text); }
    bool fieldValid(const char* name) { return m_page->validateTextFields({m_page->control<QLineEdit>(name)}); }
    void chooseHub(GearHubType hub)
    {
        auto* combo = m_page->control<QComboBox>("hubGearTypeComboBox");
        combo->setCurrentIndex(combo->findData(static_cast<int>(hub)));
    }
};

TEST(QorConfigurationRulesTest, GearingPairsFollowTheirToothAndRatioLimits)
{
    struct Case
    {
        const char* what;
        QString first, second;
        bool valid;
    };
    const Case chainrings[] = {
        {"one of 36", "36", "", true},       {"second only", "", "40", true}, {"one of 25", "25", "", false},
        {"one of 28", "28", "", false},      {"one of 34", "34", "", true},   {"26 and 40", "26", "40", true},
        {"28 and 40", "28", "40", true},     {"equal", "36", "36", false},    {"none", "", "", false},
        {"56 alone", "56", "", false},       {"55 alone", "55", "", true},    {"letter beside 40", "x", "40", true},
        {"25 beside 40", "25", "40", false},
    };
    for (const Case& c : chainrings)
        EXPECT_EQ(QorConfigurationRules::chainrings(c.first, c.second), c.valid) << "chainrings " << c.what;
    const Case cassettes[] = {
        {"11 and 42", "11", "42", true}, {"53 only", "", "53", true},  {"8 alone", "8", "", false},
        {"54 alone", "54", "", false},   {"equal", "11", "11", false}, {"8 and 42", "8", "42", false},
        {"18 alone", "18", "", true},    {"9 alone", "9", "", true},
    };
    for (const Case& c : cassettes)
        EXPECT_EQ(QorConfigurationRules::cassette(c.first, c.second), c.valid) << "cassette " << c.what;
    const Case ratios[] = {
        {"0.5/1.8", "0.5", "1.8", true},  {"bounds", "0.27", "2.9", true},   {"one missing", "0.5", "", false},
        {"equal", "1.0", "1.0", false},   {"too low", "0.26", "1.0", false}, {"too high", "0.5", "2.91", false},
        {"0.2/2.0", "0.2", "2.0", false}, {"reversed", "2.0", "0.5", true},
    };
    for (const Case& c : ratios) {
        EXPECT_EQ(QorConfigurationRules::hubGearRatios(GearHubType::OTHER, c.first, c.second), c.valid)
            << "hub " << c.what;
        EXPECT_TRUE(QorConfigurationRules::hubGearRatios(GearHubType::ALFINE_8, c.first, c.second)) << c.what;
    }
}

TEST_F(QorConfigurationValidationTest, FieldRulesMarkTheFieldsAsTheyAreTyped)
{
    struct Case
    {
        const char* what;
        AuthRoles role;
        bool imperial;
        std::vector<std::pair<const char*, QString>> typed;
        const char* field;
        bool valid;
    };
    const auto wheel = [](QString oem, QString adjustment, QString user) {
        return std::vector<std::pair<const char*, QString>>{{"txtFldWheelCircumferenceOEM", oem},
                                                            {"txtFldWheelCircumferenceMaxAdjustment", adjustment},
                                                            {"txtFldWheelCircumference", user}};
    };
    const auto speeds = [](QString oem, QString user) {
        return std::vector<std::pair<const char*, QString>>{{"txtFldBikeMaxSpeedOEM", oem}, {"txtFldBikeMaxSpeed", user}};
    };
    const AuthRoles oem = AuthRoles::OEM, su = AuthRoles::VELKO_SUPERUSER;
    const Case cases[] = {
        {"wheel at the upper limit", oem, false, wheel("2200", "5", "2310"), "txtFldWheelCircumference", true},
        {"wheel one above", oem, false, wheel("2200", "5", "2311"), "txtFldWheelCircumference", false},
        {"wheel at the lower limit", oem, false, wheel("2200", "5", "2090"), "txtFldWheelCircumference", true},
        {"allowed 110.5 rounds to 111", oem, false, wheel("2210", "5", "2321"), "txtFldWheelCircumference", true},
        {"one above 111", oem, false, wheel("2210", "5", "2322"), "txtFldWheelCircumference", false},
        {"adjustment 6", oem, false, wheel("2200", "6", "2200"), "txtFldWheelCircumferenceMaxAdjustment", false},
        {"adjustment 6 fails the wheel", oem, false, wheel("2200", "6", "2200"), "txtFldWheelCircumference", false},
        {"adjustment 6 for the superuser", su, false, wheel("2200", "6", "2332"), "txtFldWheelCircumference", true},
        {"adjustment 256 for the superuser", su, false, wheel("2200", "256", "2200"),
         "txtFldWheelCircumferenceMaxAdjustment", false},
        {"empty wheel", oem, false, wheel("2200", "5", ""), "txtFldWheelCircumference", false},
        {"metric 45", oem, false, speeds("45", "20"), "txtFldBikeMaxSpeedOEM", true},
        {"metric 45.1", oem, false, speeds("45.1", "20"), "txtFldBikeMaxSpeedOEM", false},
        {"metric 45.5", oem, false, speeds("45.5", "20"), "txtFldBikeMaxSpeedOEM", false},
        {"imperial 28", oem, true, speeds("28", "20"), "txtFldBikeMaxSpeedOEM", true},
        {"imperial 28.1", oem, true, speeds("28.1", "20"), "txtFldBikeMaxSpeedOEM", false},
        {"negative OEM", oem, false, speeds("-1", "-2"), "txtFldBikeMaxSpeedOEM", false},
        {"superuser 655 km/h", su, false, speeds("655", "20"), "txtFldBikeMaxSpeedOEM", true},
        {"superuser 655.1 km/h", su, false, speeds("655.1", "20"), "txtFldBikeMaxSpeedOEM", false},
        {"superuser 407 mph is 655 km/h", su, true, speeds("407", "20"), "txtFldBikeMaxSpeedOEM", true},
        {"superuser 408 mph", su, true, speeds("408", "20"), "txtFldBikeMaxSpeedOEM", false},
        {"user speed equal", oem, false, speeds("20", "20"), "txtFldBikeMaxSpeed", true},
        {"user speed larger", oem, false, speeds("20", "25"), "txtFldBikeMaxSpeed", false},
        {"user speed with invalid OEM", oem, false, speeds("50", "20"), "txtFldBikeMaxSpeed", false},
        {"negative user speed refused", oem, false, speeds("20", "-3"), "txtFldBikeMaxSpeed", false},
        {"user speed zero", oem, false, speeds("20", "0"), "txtFldBikeMaxSpeed", true},
        {"BLE key max", oem, false, {{"txtFldBleBondigKey", "999999999"}}, "txtFldBleBondigKey", true},
        {"BLE key too long", oem, false, {{"txtFldBleBondigKey", "1000000000"}}, "txtFldBleBondigKey", false},
        {"BLE key empty", oem, false, {{"txtFldBleBondigKey", ""}}, "txtFldBleBondigKey", false},
        {"bike name 30", oem, false, {{"txtFld_extra_bike_name", QString(30, QLatin1Char('a'))}}, "txtFld_extra_bike_name", true},
        {"bike name 31",
         oem,
         false,
         {{"txtFld_extra_bike_name", QString(31, QLatin1Char('a'))}},
         "txtFld_extra_bike_name",
         false},
        {"bike name empty", oem, false, {{"txtFld_extra_bike_name", ""}}, "txtFld_extra_bike_name", false},
        {"bike name non-ASCII",
         oem,
         false,
         {{"txtFld_extra_bike_name", QStringLiteral("R\u00e4d")}},
         "txtFld_extra_bike_name",
         false},
        {"IoT 2.6.1", oem, false, {{"txtFld_extra_iot_min_version", "2.6.1"}}, "txtFld_extra_iot_min_version", true},
        {"IoT 10.20.30", oem, false, {{"txtFld_extra_iot_min_version", "10.20.30"}}, "txtFld_extra_iot_min_version", true},
        {"IoT 2.6", oem, false, {{"txtFld_extra_iot_min_version", "2.6"}}, "txtFld_extra_iot_min_version", false},
        {"IoT .2.6.1", oem, false, {{"txtFld_extra_iot_min_version", ".2.6.1"}}, "txtFld_extra_iot_min_version", false},
        {"IoT 2.6.1.", oem, false, {{"txtFld_extra_iot_min_version", "2.6.1."}}, "txtFld_extra_iot_min_version", false},
        {"facility 255", oem, false, {{"txtFld_extra_production_facility", "255"}}, "txtFld_extra_production_facility", true},
        {"facility 256", oem, false, {{"txtFld_extra_production_facility", "256"}}, "txtFld_extra_production_facility", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.role, c.imperial);
        for (const auto& [name, text] : c.typed)
            type(name, text);
        EXPECT_EQ(fieldValid(c.field), c.valid);
        closePage();
    }
}

TEST_F(QorConfigurationValidationTest, ChangingTheOemFieldsRechecksTheDependentFields)
{
    open(AuthRoles::OEM);
    type("txtFldWheelCircumferenceOEM", "2200");
    type("txtFldWheelCircumferenceMaxAdjustment", "5");
    type("txtFldWheelCircumference", "2300");
    type("txtFldBikeMaxSpeedOEM", "25");
    type("txtFldBikeMaxSpeed", "25");
    const auto marked = [&](const char* name) {
        return m_page->control<QLineEdit>(name)->styleSheet().contains(core::helpers::VelkoColors::ERROR_COLOR.name(),
                                                                       Qt::CaseInsensitive);
    };
    EXPECT_FALSE(marked("txtFldWheelCircumference"));
    EXPECT_FALSE(marked("txtFldBikeMaxSpeed"));
    // The user's own values stay; only the limits beside them change.
    type("txtFldWheelCircumferenceOEM", "2000");
    type("txtFldBikeMaxSpeedOEM", "20");
    EXPECT_TRUE(marked("txtFldWheelCircumference"));
    EXPECT_TRUE(marked("txtFldBikeMaxSpeed"));
    type("txtFldWheelCircumferenceMaxAdjustment", "5");
    type("txtFldWheelCircumferenceOEM", "2250");
    EXPECT_FALSE(marked("txtFldWheelCircumference"));
    // A text put in without a change notice is judged when the field loses the focus.
    auto* rpm = m_page->control<QLineEdit>("txtFldMaxMotorRPMNoSS");
    type("txtFldMaxMotorRPMNoSS", "4000");
    {
        const QSignalBlocker quiet(rpm);
        rpm->setText("70000");
    }
    EXPECT_FALSE(marked("txtFldMaxMotorRPMNoSS"));
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(rpm, &focusOut);
    EXPECT_TRUE(marked("txtFldMaxMotorRPMNoSS"));
}

TEST_F(QorConfigurationValidationTest, EachRoleHasItsFieldsExaminedWithTheirLines)
{
    const QString oemLines = "Wrong Wheel Circumference OEM field\nWrong Wheel Circumference Max Adjustment field\n"
                             "Wrong Max Motor RPM (No Speed Sensor field)\nWrong Bike Max Speed OEM field\n"
                             "Wrong Bike Max Speed field\n";
    const QString superLines = "Wrong Wheel Circumference OEM field\nWrong Wheel Circumference Max Adjustment field\n"
                               "Wrong Max Motor RPM (No Speed Sensor) field\nWrong Bike Max Speed OEM field\n"
                               "Wrong Bike Max Speed field\nWrong Wheel Circumference field\n";
    const QString gearA = "Wrong First Chainring field\nWrong Second Chainring field\nWrong First Cassette field\n"
                          "Wrong Second Cassette field\n";
    const QString hubA = "Wrong Min Hub Gear Ratio field\nWrong Max Hub Gear Ratio field\n";
    const QString hubB = "Wrong Min HubGearRatio field\nWrong Max HubGearRatio field\n";
    const QString dealer = "Wrong Bike Max Speed field\nWrong Wheel Circumference field\n";
    struct Case
    {
        std::uint32_t motorFw;
        AuthRoles role;
        bool forExport;
        QString lines;
    };
    const std::uint32_t gears = QorConfigurationDataController::GEAR_SET_VERSION;
    const std::uint32_t older = gears - 1;
    const Case cases[] = {
        {older, AuthRoles::OEM, false, oemLines},
        {older, AuthRoles::OEM, true, oemLines + gearA + hubA},
        {gears, AuthRoles::VELKO_SERVICE, false, oemLines + gearA + hubA},
        {older, AuthRoles::VELKO_SUPERUSER, false, superLines},
        {older, AuthRoles::VELKO_SUPERUSER, true, superLines + gearA + hubA},
        {older, AuthRoles::DEALER, true, dealer},
        {gears, AuthRoles::DEALER, false, dealer + gearA + hubB},
        {older, AuthRoles::BASIC, true, ""},
        {gears, AuthRoles::BASIC, true, gearA + hubB},
        {gears, AuthRoles::VELKO_PRODUCTION, true, ""},
        {gears, AuthRoles::OEM_PRODUCTION, false, ""},
    };
    for (std::uint32_t fw : {older, gears}) {
        buildPlainBike(fw);
        for (const Case& c : cases) {
            if (c.motorFw != fw)
                continue;
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(c.role) << (c.forExport ? " export" : " write") << " fw " << fw);
            open(c.role);
            // The read fills the fields; every examined field is then emptied, the hub set to OTHER.
            eventually([&] { return !text("txtFldWheelCircumference").isEmpty(); }, std::chrono::milliseconds(1500));
            chooseHub(GearHubType::OTHER);
            for (QLineEdit* f : m_view->findChildren<QLineEdit*>())
                f->clear();
            EXPECT_EQ(m_page->validate(c.forExport), c.lines.isEmpty());
            EXPECT_EQ(m_page->validationString(), c.lines);
            closePage();
        }
        m_system.reset();
        m_bike.reset();
    }
}

TEST_F(QorConfigurationValidationTest, AValidFormPassesAndAWorkerThreadGetsTheSameAnswer)
{
    open(AuthRoles::VELKO_SUPERUSER);
    for (auto [name, value] : {std::pair{"txtFldWheelCircumferenceOEM", "2200"},
                               {"txtFldWheelCircumferenceMaxAdjustment", "5"},
                               {"txtFldWheelCircumference", "2250"},
                               {"txtFldMaxMotorRPMNoSS", "4000"},
                               {"txtFldBikeMaxSpeedOEM", "25"},
                               {"txtFldBikeMaxSpeed", "25"},
                               {"txtFldChainring1", "36"},
                               {"txtFldCassette1", "11"},
                               {"txtFldCassette2", "42"}})
        type(name, QString::fromLatin1(value));
    EXPECT_TRUE(m_page->validate(true));
    EXPECT_TRUE(m_page->validationString().isEmpty());
    type("txtFldBikeMaxSpeed", "30");

    // The write checks from its worker: the fields are still read on the UI thread.
    std::atomic<int> answer{-1};
    QString lines;
    std::thread worker([&] {
        const bool valid = m_page->validate(false);
        lines = m_page->validationString();
        answer = valid ? 1 : 0;
    });
    EXPECT_TRUE(eventually([&] { return answer.load() >= 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(lines, "Wrong Bike Max Speed field\n");
}

TEST_F(QorConfigurationValidationTest, TheControlCheckAndTheCompatibilityDialogFollowTheHub)
{
    const std::uint32_t rc1 = 0x02000100, older = 0x02000000;
    const QString oldHw = "The Glimra Hub is not compatible with the Pivra Control. Please change the Glimra Hub to a "
                          "newer model to use the Pivra Control.\n";
    struct Case
    {
        const char* what;
        int typeCode, hw;
        std::uint32_t fw;
        Display::ControlType chosen;
        QString line;       // empty: the check passes
        const char* result; // the compatibility dialog's label
    };
    const Case cases[] = {
        {"Harth with ring", 10, 8, rc1, Display::ControlType::RING, "", "yesResultLabel"},
        {"Harth with Stavel V2", 10, 8, rc1, Display::ControlType::ROAD_NEW,
         "Harth hub is not compatible with stavel control \n", "yesResultLabel"},
        {"Harth with Pivra", 10, 8, rc1, Display::ControlType::MODE,
         "Harth hub is not compatible with pivra control \n", "yesResultLabel"},
        {"Glimra hw 7 with Pivra", 4, 7, rc1, Display::ControlType::MODE, oldHw, "noOldHWResultLabel"},
        {"Glimra hw 7 with Stavel", 4, 7, older, Display::ControlType::ROAD, "", "noOldHWResultLabel"},
        {"Glimra hw 8, old firmware", 4, 8, older, Display::ControlType::MODE,
         "You need to update the firmware of the system for the Pivra Control to work.\n", "noOldFWResultLabel"},
        {"Glimra hw 8, 2.0-RC1", 4, 8, rc1, Display::ControlType::MODE, "", "yesResultLabel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::quorra::SimulatedDisplay::Options display;
        display.typeCode = c.typeCode;
        display.hwVersion = c.hw;
        display.fwVersion = c.fw;
        display.controlType = Display::ControlTypes::id(c.chosen);
        buildPlainBike(0x02058001, display);
        open(AuthRoles::VELKO_SUPERUSER);
        auto* combo = m_page->control<QComboBox>("remoteControlTypeComboBox");
        eventually([&] { return combo->currentData().toInt() == static_cast<int>(c.chosen); },
                   std::chrono::milliseconds(1500));
        ASSERT_EQ(combo->currentData().toInt(), static_cast<int>(c.chosen));
        // The check appends to what the motor check left.
        m_page->validate(false);
        const QString before = m_page->validationString();
        EXPECT_EQ(m_page->validateControlConfig(), c.line.isEmpty());
        EXPECT_EQ(m_page->validationString(), before + c.line);

        m_page->btnPivraControlCheckClick();
        for (const char* label : {"yesResultLabel", "noOldHWResultLabel", "noOldFWResultLabel"})
            EXPECT_EQ(shown(label), qstrcmp(label, c.result) == 0) << label;
        closePage();
        m_system.reset();
        m_bike.reset();
    }
}

TEST_F(QorConfigurationValidationTest, GearRatiosComeFromTheGearingFieldsAndTheHub)
{
    struct Case
    {
        GearHubType hub;
        QString chainring1, chainring2, cassette1, cassette2;
        std::optional<std::pair<double, double>> ratios; // max, min
    };
    const Case cases[] = {
        {GearHubType::NONE, "36", "", "11", "42", std::pair{3.272, 0.857}},
        {GearHubType::NONE, "50", "", "11", "", std::pair{4.545, 4.545}},
        {GearHubType::ROHLOFF_SPEEDHUB, "40", "", "20", "", std::pair{2.934, 0.558}},
        {GearHubType::NINE_3X3, "54", "", "9", "", std::pair{6.0, 3.156}},
        {GearHubType::NONE, "36", "", "", "42", std::pair{0.857, 0.857}},
        {GearHubType::NONE, "", "", "11", "42", std::nullopt},
        {GearHubType::NONE, "36", "", "", "", std::nullopt},
    };
    open(AuthRoles::VELKO_SUPERUSER);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chainring1.toStdString() << "/" << c.cassette1.toStdString() << " hub "
                                        << static_cast<int>(c.hub));
        chooseHub(GearHubType::NONE);
        type("txtFldChainring1", c.chainring1);
        type("txtFldChainring2", c.chainring2);
        type("txtFldCassette1", c.cassette1);
        type("txtFldCassette2", c.cassette2);
        chooseHub(c.hub);
        const auto set = m_page->calculateGearRatios();
        ASSERT_EQ(set.has_value(), c.ratios.has_value());
        if (set) {
            EXPECT_DOUBLE_EQ(set->getMaxGearRatio(), c.ratios->first);
            EXPECT_DOUBLE_EQ(set->getMinGearRatio(), c.ratios->second);
        }
    }
}

} // namespace
namespace {

void useLanguage(const char* language)
{
    auto node = core::helpers::Preferences::userNode(core::helpers::Preferences::SERVICE_NODE);
    node.put(Settings::LANGUAGE, QString::fromLatin1(language));
    node.flush();
    core::ServiceGantrelApp::resetForTesting();
    core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
}

} // namespace

TEST_F(QorConfigurationValidationTest, AMarkedFieldTellsItsRuleInTheUsersLanguage)
{
    const struct
    {
        const char* language;
        bool imperial;
        const char* field;
        const char* typed;
        const char* why;
    } cases[] = {
        {"en", false, "txtFldWheelCircumferenceOEM", "70000", "Enter a whole number from 0 to 65535."},
        {"de", false, "txtFldWheelCircumferenceOEM", "x", "Geben Sie eine ganze Zahl von 0 bis 65535 ein."},
        {"en", false, "txtFldWheelCircumferenceMaxAdjustment", "9", "Enter a whole number from 0 to 5."},
        {"en", false, "txtFldBikeMaxSpeedOEM", "50", "Enter a speed from 0 to 45 km/h."},
        {"en", true, "txtFldBikeMaxSpeedOEM", "30", "Enter a speed from 0 to 28 miles/h."},
        {"de", false, "txtFldChainring1", "12",
         "Geben Sie ein Kettenblatt mit 30 bis 55 Zähnen ein oder zwei verschiedene mit je 26 bis 55 Zähnen."},
        {"zh", false, "txtFld_extra_production_facility", "300", "请输入 0 至 255 之间的整数。"},
        {"en", false, "txtFld_extra_iot_min_version", "2.6",
         "Enter three whole numbers separated by dots, for example 2.6.1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.field);
        useLanguage(c.language);
        open(AuthRoles::OEM, c.imperial, true);
        auto* field = m_page->control<QLineEdit>(c.field);
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("1"));
        field->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(field->toolTip().toStdString(), c.why);
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

} // namespace gantrel::test
