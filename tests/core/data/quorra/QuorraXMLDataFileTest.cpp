#include "core/data/quorra/NumberFormatError.h"
#include "core/data/quorra/QuorraXMLDataFile.h"
#include "quorra/display/Display.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/parameters/EnumValue.h"
#include "support/quorra/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using gantrel::core::data::NumberFormatError;
using gantrel::core::data::QuorraXMLDataFile;
using gantrel::core::helpers::riding_behaviour::QorSupportSetting;
using gantrel::quorra::parameters::EnumValue;
using gantrel::test::quorra::CapturingConsole;
using Value = QuorraXMLDataFile::Value;
using MODE = QorSupportSetting::MODE;

namespace {

QuorraXMLDataFile::WriterValues fullMotor()
{
    QuorraXMLDataFile::WriterValues m;
    m.insert("WheelCircumferenceOEM", std::int32_t{2250});
    m.insert("WheelCircumferenceMaxAdj", std::int32_t{5});
    m.insert("BikeMaxSpeedOEM", 25.0);
    m.insert("BikeMaxSpeed", 0.0001);
    m.insert("EnDigLock", true);
    m.insert("EnIOT", false);
    m.insert("EnGearSensor", true);
    m.insert("LightInstalled", true);
    m.insert("BatteryInstalled", false);
    m.insert("LightDefaultOn", true);
    m.insert("EnableOverrun", false);
    m.insert("MaxMotorRPMNoSpeedSensor", std::int64_t{120});
    m.insert("ChainringMinGear", std::int32_t{34});
    m.insert("ChainringMaxGear", std::int32_t{50});
    m.insert("CassetteMinGear", std::int32_t{11});
    m.insert("CassetteMaxGear", std::int32_t{32});
    m.insert("HubType", EnumValue::of(gantrel::quorra::motor::GearHubType::ENVIOLO_CITY));
    m.insert("HubMinGearRatio", 0.5);
    m.insert("HubMaxGearRatio", 2.5);
    m.insert("BikeMinGearRatio", 1.062);
    m.insert("BikeMaxGearRatio", 12345678.0);
    const int profile[3][3] = {{120, 120, 15}, {280, 250, 35}, {350, 150, 60}};
    for (int level = 1; level <= 3; ++level) {
        const QString n = QString::number(level);
        m.insert("MaxWattMode" + n, std::int32_t{profile[level - 1][0]});
        m.insert("SupportRelationWattsMode" + n, std::int32_t{profile[level - 1][1]});
        m.insert("ReactivityStartupMode" + n, std::int32_t{profile[level - 1][2]});
    }
    return m;
}

QuorraXMLDataFile::WriterValues display(const QString& type, const QString& mapping = QStringLiteral("FERROW"))
{
    QuorraXMLDataFile::WriterValues d;
    d.insert("ControlType", type);
    d.insert("ControlMapping", mapping);
    return d;
}

QMap<QString, QString> fullExtra()
{
    return {{"force_update_source", "online"},
            {"bike_name", "City One"},
            {"bike_name_fixed", "YES"},
            {"bike_assembly_facility", "42"},
            {"bike_assembly_facility_fixed", "NO"},
            {"key_serial_number", "ignored"},
            {"iot_min_version", "1.2.3"},
            {"oem_field_name_1", "Frame"},
            {"oem_field_value_1", "F-77"},
            {"oem_field_fixed_1", "yes"},
            {"oem_field_name_2", "Colour"}};
}

class ConfigFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(m_console);
    }
    void TearDown() override { gantrel::utility::OutputConsole::resetForTesting(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QByteArray& content)
    {
        QFile f(path(QStringLiteral("in.xml")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static const Value* value(const QuorraXMLDataFile::Values& map, const char* key)
    {
        return map.find(QString::fromLatin1(key));
    }
    QTemporaryDir m_dir;
    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>(false);
};

// `count` attributes of `size` characters each, for one start tag.
QByteArray manyAttributes(int count, int size)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " x" + QByteArray::number(i) + "=\"" + QByteArray(size, 'v') + "\"";
    return out;
}

const QByteArray kProfile = "<Profile><Mode level=\"1\" maxPower=\"120\" rampUp=\"15\" supportFactor=\"120\"/>"
                            "<Mode level=\"2\" maxPower=\"280\" rampUp=\"35\" supportFactor=\"250\"/>"
                            "<Mode level=\"3\" maxPower=\"350\" rampUp=\"60\" supportFactor=\"150\"/></Profile>";

} // namespace

TEST_F(ConfigFile, ExportWritesEveryValueAndImportReadsItBack)
{
    const QuorraXMLDataFile out(path(QStringLiteral("bike")), fullMotor(), display("RING"), fullExtra());
    ASSERT_TRUE(out.exported());
    EXPECT_EQ(m_console->lines(), QStringList{QStringLiteral("M Configuration file successfully exported")});
    const QByteArray text = read(path(QStringLiteral("bike.xml")));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorra>\n    <version>2.0</version>\n"
                                "    <configuration>\n        <wheel_circumference>2250</wheel_circumference>\n"))
        << text.toStdString();
    for (const char* line :
         {"<oem_max_bike_speed>25.0</oem_max_bike_speed>", "<user_max_bike_speed>1.0E-4</user_max_bike_speed>",
          "<software_lock_enabled>YES</software_lock_enabled>", "<iot_installed>NO</iot_installed>",
          "<hub_gear_type>Enviolo CITY</hub_gear_type>", "<max_gear_ratio>1.2345678E7</max_gear_ratio>",
          "<control_type>orrin_control</control_type>", "<control_layout>mountainbike</control_layout>",
          "<Mode level=\"2\" maxPower=\"280\" rampUp=\"35\" supportFactor=\"250\"/>",
          "<bike_name fixed=\"YES\">City One</bike_name>", "<key_serial_number/>",
          "<oem_field_name_1 fixed=\"yes\" name=\"Frame\">F-77</oem_field_name_1>", "<oem_field_name_2 name=\"Colour\"/>"})
        EXPECT_TRUE(text.contains(line)) << line;

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (!xmllint.isEmpty()) {
        EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), path(QStringLiteral("bike.xml"))}), 0);
    }

    const QuorraXMLDataFile in(path(QStringLiteral("bike.xml")));
    const auto& c = in.getConfigurationValues();
    EXPECT_EQ(std::get<double>(*value(c, "version")), 2.0);
    EXPECT_EQ(std::get<std::int64_t>(*value(c, "wheel_circumference")), 2250);
    EXPECT_EQ(std::get<double>(*value(c, "user_max_bike_speed")), 0.0001);
    EXPECT_EQ(std::get<double>(*value(c, "max_gear_ratio")), 12345678.0);
    EXPECT_TRUE(std::get<bool>(*value(c, "software_lock_enabled")));
    EXPECT_FALSE(std::get<bool>(*value(c, "battery_installed")));
    EXPECT_EQ(std::get<QString>(*value(c, "hub_gear_type")), QStringLiteral("Enviolo CITY"));
    EXPECT_EQ(std::get<QString>(*value(c, "control_layout")), QStringLiteral("mountainbike"));
    const auto& profile = std::get<QuorraXMLDataFile::Profile>(*value(c, "Profile"));
    EXPECT_EQ(profile->getName(), QStringLiteral(""));
    EXPECT_EQ(profile->hashCode(),
              gantrel::core::helpers::riding_behaviour::QorCustomizationProfile::FACTORY_DEFAULT().hashCode());
    // The read order moves battery_installed behind enable_overrun and hub_gear_type behind max_gear_ratio.
    QStringList keys;
    for (const auto& [k, v] : c)
        keys << k;
    EXPECT_EQ(keys.indexOf("battery_installed"), keys.indexOf("enable_overrun") + 1);
    EXPECT_EQ(keys.indexOf("hub_gear_type"), keys.indexOf("max_gear_ratio") + 1);
    EXPECT_EQ(keys.last(), QStringLiteral("Profile"));

    const auto& x = in.getExtraValues();
    EXPECT_EQ(std::get<QString>(*value(x, "bike_name")), QStringLiteral("City One"));
    EXPECT_TRUE(std::get<bool>(*value(x, "bike_name_fixed")));
    EXPECT_EQ(std::get<std::int64_t>(*value(x, "bike_assembly_facility")), 42);
    EXPECT_FALSE(std::get<bool>(*value(x, "bike_assembly_facility_fixed")));
    EXPECT_TRUE(std::get<bool>(*value(x, "key_serial_number")));
    EXPECT_EQ(std::get<QString>(*value(x, "iot_min_version")), QStringLiteral("1.2.3"));
    EXPECT_EQ(std::get<QString>(*value(x, "oem_field_name_1")), QStringLiteral("Frame"));
    EXPECT_EQ(std::get<QString>(*value(x, "oem_field_value_1")), QStringLiteral("F-77"));
    EXPECT_TRUE(std::get<bool>(*value(x, "oem_field_fixed_1")));
    EXPECT_EQ(std::get<QString>(*value(x, "oem_field_value_2")), QStringLiteral(""));
    EXPECT_EQ(x.size(), 13U);
}

struct ControlCase
{
    const char* label;
    QuorraXMLDataFile::WriterValues display;
    const char* type;   // nullptr: not written
    const char* layout; // nullptr: not written
};

class ConfigControls : public ConfigFile, public testing::WithParamInterface<ControlCase>
{
};

TEST_P(ConfigControls, WritesTypeAndLayoutAsMapped)
{
    const ControlCase& c = GetParam();
    auto motor = fullMotor();
    motor.remove("ChainringMinGear");
    const QuorraXMLDataFile out(path(QStringLiteral("c.xml")), motor, c.display, {});
    ASSERT_TRUE(out.exported());
    const QByteArray text = read(path(QStringLiteral("c.xml")));
    EXPECT_FALSE(text.contains("small_chainring"));
    EXPECT_FALSE(text.contains("extra_configuration"));
    EXPECT_EQ(text.contains("<control_type>"), c.type != nullptr);
    if (c.type) {
        EXPECT_TRUE(text.contains(QByteArray("<control_type>") + c.type + "</control_type>"));
    }
    EXPECT_EQ(text.contains("<control_layout>"), c.layout != nullptr);
    if (c.layout) {
        EXPECT_TRUE(text.contains(QByteArray("<control_layout>") + c.layout + "</control_layout>"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, ConfigControls,
    testing::Values(ControlCase{"road", display("ROAD"), "stavel_control", nullptr},
                    ControlCase{"roadNew", display("ROAD_NEW"), "stavel_control_new", nullptr},
                    ControlCase{"mode", display("MODE", "URBAN"), "pivra_control", "urban"},
                    ControlCase{"na", display("NA", "NA"), "orrin_control", "urban"},
                    ControlCase{
                        "ringDigitalEnum",
                        {{"ControlType", EnumValue::of(gantrel::quorra::display::Display::ControlType::RING_DIGITAL)}},
                        "orrin_control",
                        nullptr},
                    ControlCase{"roadEnum",
                                {{"ControlType", EnumValue::of(gantrel::quorra::display::Display::ControlType::ROAD)},
                                 {"ControlMapping", QStringLiteral("FERROW")}},
                                "stavel_control",
                                nullptr},
                    ControlCase{"none", {{"ControlMapping", QStringLiteral("FERROW")}}, nullptr, nullptr}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.label); });

TEST_F(ConfigFile, ExportWithoutASupportValueWritesNothingAndReportsIt)
{
    auto motor = fullMotor();
    motor.remove("ReactivityStartupMode2");
    QFile old(path(QStringLiteral("keep.xml")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QuorraXMLDataFile out(path(QStringLiteral("keep.xml")), motor, {}, {});
    EXPECT_FALSE(out.exported());
    EXPECT_EQ(read(path(QStringLiteral("keep.xml"))), "old");
    EXPECT_EQ(m_console->lines(), QStringList{QStringLiteral("E Something went wrong! Could not export file")});

    m_console->clear();
    const QuorraXMLDataFile noDir(path(QStringLiteral("no/dir/x")), fullMotor(), {}, {});
    EXPECT_FALSE(noDir.exported());
    // The checked writer names the file and the cause, then the export says it failed.
    const QStringList lines = m_console->lines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("E Cannot write ") + path(QStringLiteral("no/dir/x.xml"))
                                    + QStringLiteral(": ")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("E Something went wrong! Could not export file"));

    EXPECT_EQ(QuorraXMLDataFile::targetPath(QStringLiteral("bike.XML")), QStringLiteral("bike.XML.xml"));
    EXPECT_EQ(QuorraXMLDataFile::targetPath(QStringLiteral("bike.xml")), QStringLiteral("bike.xml"));

    m_console->clear();
    const QuorraXMLDataFile onlyKey(path(QStringLiteral("k")), fullMotor(), {}, {{"key_serial_number", ""}});
    const QByteArray text = read(path(QStringLiteral("k.xml")));
    EXPECT_TRUE(text.contains("    <extra_configuration>\n        <key_serial_number/>\n    </extra_configuration>\n"))
        << text.toStdString();
}

TEST_F(ConfigFile, VersionDecidesHowProductionFieldsAreRead)
{
    const QByteArray extra = "<extra_configuration><bike_name fixed=\"yes\">B</bike_name>"
                             "<oem_field_name_1 name=\"N\" fixed=\"YES\">V</oem_field_name_1>"
                             "<oem_field_value_1>W</oem_field_value_1></extra_configuration>";
    struct Case
    {
        const char* version;
        bool fixed;
        bool keySerial;
        const char* iot;
        const char* oemName; // nullptr: key not stored
        const char* oemValue;
    };
    const Case cases[] = {
        {"<version>2.0</version>", true, false, nullptr, "N", "V"},
        {"<version> 2 </version>", true, false, nullptr, "N", "V"},
        {"", false, true, "0.0.0", "V", "W"},
        {"<version>2.0</version><version>1.0</version>", false, true, "0.0.0", "V", "W"},
        {"<version>1.5</version>", false, true, "0.0.0", nullptr, nullptr},
        {"<version>3.0</version>", false, true, "0.0.0", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const QuorraXMLDataFile in(write("<Any>" + QByteArray(c.version) + "<configuration>" + kProfile
                                         + "</configuration>" + extra + "</Any>"));
        const auto& x = in.getExtraValues();
        ASSERT_FALSE(x.empty());
        EXPECT_EQ(std::get<bool>(*value(x, "bike_name_fixed")), c.fixed);
        EXPECT_EQ(std::get<bool>(*value(x, "key_serial_number")), c.keySerial);
        if (c.iot) {
            EXPECT_EQ(std::get<QString>(*value(x, "iot_min_version")), QString::fromLatin1(c.iot));
        } else {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(*value(x, "iot_min_version")));
        }
        if (c.oemName) {
            EXPECT_EQ(std::get<QString>(*value(x, "oem_field_name_1")), QString::fromLatin1(c.oemName));
            EXPECT_EQ(std::get<QString>(*value(x, "oem_field_value_1")), QString::fromLatin1(c.oemValue));
            EXPECT_EQ(std::get<bool>(*value(x, "oem_field_fixed_1")), c.fixed);
        } else {
            EXPECT_EQ(value(x, "oem_field_name_1"), nullptr);
        }
    }
}

TEST_F(ConfigFile, ValuesAreConvertedAndALaterConfigurationOverwrites)
{
    const QuorraXMLDataFile in(write("<Quorra><configuration><wheel_circumference>2000</wheel_circumference>"
                                     "<iot_installed>Yes</iot_installed><lights_installed>true</lights_installed>"
                                     "<oem_max_bike_speed> 25.5 </oem_max_bike_speed>"
                                     + kProfile
                                     + "</configuration>"
                                       "<configuration><battery_installed>yes</battery_installed>"
                                     + kProfile + "</configuration></Quorra>"));
    const auto& c = in.getConfigurationValues();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*value(c, "wheel_circumference")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*value(c, "oem_max_bike_speed")));
    EXPECT_TRUE(std::get<bool>(*value(c, "battery_installed")));
    EXPECT_EQ(std::get<double>(*value(c, "version")), 1.0);

    const QuorraXMLDataFile first(
        write("<Quorra><configuration><iot_installed>Yes</iot_installed><lights_installed>true</lights_installed>"
              "<gear_sensor_installed></gear_sensor_installed>"
              "<oem_max_bike_speed> 25.5 </oem_max_bike_speed>"
              + kProfile + "</configuration></Quorra>"));
    const auto& f = first.getConfigurationValues();
    EXPECT_TRUE(std::get<bool>(*value(f, "iot_installed")));
    EXPECT_FALSE(std::get<bool>(*value(f, "lights_installed")));
    EXPECT_FALSE(std::get<bool>(*value(f, "gear_sensor_installed")));
    EXPECT_EQ(std::get<double>(*value(f, "oem_max_bike_speed")), 25.5);

    const QuorraXMLDataFile none(write("<Quorra><version>2.0</version></Quorra>"));
    EXPECT_EQ(none.getConfigurationValues().size(), 1U);
    EXPECT_TRUE(none.getExtraValues().empty());
}

TEST_F(ConfigFile, MalformedNumbersReachTheCaller)
{
    for (const QByteArray& body :
         {QByteArray("<version>two</version>"),
          "<configuration><wheel_circumference> 2000</wheel_circumference>" + kProfile + "</configuration>",
          "<configuration><min_gear_ratio>1,5</min_gear_ratio>" + kProfile + "</configuration>",
          "<version>2.0</version><configuration>" + kProfile
              + "</configuration><extra_configuration>"
                "<bike_assembly_facility>x</bike_assembly_facility></extra_configuration>"}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_THROW(QuorraXMLDataFile(write("<Quorra>" + body + "</Quorra>")), NumberFormatError);
    }
}

TEST_F(ConfigFile, UnusableFilesGiveEmptyMaps)
{
    const QByteArray mode12 = "<Mode level=\"1\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"/>"
                              "<Mode level=\"2\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"/>";
    const QByteArray bodies[] = {
        "<Quorra><configuration/></Quorra>",
        "<Quorra><configuration><Profile>" + mode12 + "</Profile></configuration></Quorra>",
        "<Quorra><configuration><Profile>" + mode12
            + "<Mode level=\"4\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"/></Profile></configuration></Quorra>",
        "<Quorra><configuration><Profile>" + mode12
            + "<Mode level=\"3\" maxPower=\"a\" rampUp=\"1\" supportFactor=\"1\"/></Profile></configuration></Quorra>",
        "<Quorra><configuration>",
        "<!DOCTYPE Quorra [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><Quorra><version>&x;</version></Quorra>",
        "<!DOCTYPE Quorra [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><Quorra><version>2.0</version><x>&c;</x></Quorra>",
        QByteArray("<a>").repeated(5000) + "<version>2.0</version>" + QByteArray("</a>").repeated(5000),
        "<!DOCTYPE Quorra><Quorra><version>2.0</version><configuration><Profile>" + mode12
            + "<Mode level=\"3\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"/></Profile></configuration></Quorra>",
        "<!DOCTYPE Quorra [<!ENTITY v \"2.0\">]><Quorra><version>&v;</version><configuration><Profile>" + mode12
            + "<Mode level=\"3\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"/></Profile></configuration></Quorra>",
        "<Quorra><version>2.0</version><configuration><Profile>" + mode12
            + "<Mode level=\"3\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"" + manyAttributes(10000, 1)
            + "/></Profile></configuration></Quorra>",
        "<Quorra><version>2.0</version><configuration><Profile>" + mode12
            + "<Mode level=\"3\" maxPower=\"1\" rampUp=\"1\" supportFactor=\"1\"" + manyAttributes(4, 300 * 1024)
            + "/></Profile></configuration></Quorra>",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.left(120).toStdString());
        const QuorraXMLDataFile in(write(body));
        EXPECT_TRUE(in.getConfigurationValues().empty());
        EXPECT_TRUE(in.getExtraValues().empty());
    }
    const QuorraXMLDataFile missing(path(QStringLiteral("missing.xml")));
    EXPECT_TRUE(missing.getConfigurationValues().empty());
}

TEST_F(ConfigFile, ReadsAFileWrittenByAnIndependentWriter)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not installed";
    const QString script = QStringLiteral(GANTREL_TEST_SOURCE_DIR) + QStringLiteral("/core/data/peers/write_config.py");
    ASSERT_EQ(QProcess::execute(python, {script, path(QStringLiteral("py.xml"))}), 0);
    const QuorraXMLDataFile in(path(QStringLiteral("py.xml")));
    const auto& c = in.getConfigurationValues();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(std::get<std::int64_t>(*value(c, "wheel_circumference")), 2190);
    EXPECT_EQ(std::get<double>(*value(c, "user_max_bike_speed")), 32.5);
    EXPECT_TRUE(std::get<bool>(*value(c, "enable_overrun")));
    const auto& profile = std::get<QuorraXMLDataFile::Profile>(*value(c, "Profile"));
    EXPECT_EQ(profile->getName(), QStringLiteral("Stadt \u00fc"));
    EXPECT_EQ(profile->getSettings()->at(MODE::BRAXO).getMaxPower(), 350); // 400 clamped
    EXPECT_EQ(profile->getSettings()->at(MODE::MERREN).getRampUp(), 44);
    EXPECT_EQ(std::get<QString>(*value(in.getExtraValues(), "oem_field_name_2")), QStringLiteral("Rahmen & Co"));
}
