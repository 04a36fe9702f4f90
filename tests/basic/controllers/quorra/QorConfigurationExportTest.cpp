// The configuration file export of the Quorra configuration page: what the extra-parameter
// dialog's inputs put into the file's extra configuration, the page's values in the file, and
// the export stopped by gear fields that make no set. The files are read back with xmllint.
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"

#include <QDate>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

class ExportPage : public TestPage
{
public:
    std::optional<QString> file;
    int choices = 0;
    QString offeredName; // the file name the save dialog offered last

protected:
    std::optional<QString> chooseExportFile(const QString& defaultName) override
    {
        ++choices;
        offeredName = defaultName;
        return file;
    }
};

// xmllint's answer to an XPath expression over the file.
QString xpath(const QString& file, const QString& expression)
{
    QProcess xmllint;
    xmllint.start("xmllint", {"--xpath", expression, file});
    if (!xmllint.waitForFinished(10000))
        return QStringLiteral("<xmllint did not finish>");
    return QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
}

class QorConfigurationExportTest : public QorConfigurationPageFixture
{
protected:
    ExportPage& openForExport()
    {
        buildBike(25.0, 36, 2.0, Display::ControlType::MODE);
        auto page = std::make_shared<ExportPage>();
        m_page = page;
        m_view = QorConfigurationDataController::buildView();
        page->attach(m_system, AuthRoles::VELKO_SUPERUSER, false);
        page->bindView(m_view);
        page->onLoad();
        page->onLayOut();
        EXPECT_TRUE(eventually(
            [&] { return text("txtFldWheelCircumferenceOEM") == "2300" && !text("txtFldBleBondigKey").isEmpty(); }));
        page->file = m_dir.filePath("bike.xml");
        return *page;
    }

    // With GANTREL_SCREENSHOT_DIR set, the view as it stands goes to <dir>/<name>.png.
    void screenshot(const char* name)
    {
        const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        m_view->resize(1300, 900);
        m_view->show();
        eventually([] { return false; }, std::chrono::milliseconds(500));
        m_view->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    void set(const char* field, const QString& value) { m_page->control<QLineEdit>(field)->setText(value); }
    void tick(const char* box, bool on) { m_page->control<QCheckBox>(box)->setChecked(on); }

    QTemporaryDir m_dir;
};

TEST_F(QorConfigurationExportTest, DialogInputsBecomeTheFilesExtraEntries)
{
    struct Inputs
    {
        int source = 0;
        QString bikeName = QString();
        bool bikeFix = false;
        bool facilityOn = false;
        QString facility = QString();
        bool facilityFix = false;
        bool keySN = false;
        bool iotOn = false;
        QString iot = QString();
        bool field1On = false;
        QString name1 = QString(), value1 = QString();
        bool field1Fix = false;
        bool field2On = false;
        QString name2 = QString(), value2 = QString();
        bool field2Fix = false;
    };
    struct Case
    {
        const char* what;
        Inputs in;
        std::vector<std::pair<const char*, const char*>> expected; // XPath, answer
    };
    const Case cases[] = {
        {"everything off", {}, {{"count(/Quorra/extra_configuration)", "0"}}},
        {"online and a fixed bike name",
         {.source = 1, .bikeName = "Bike 1", .bikeFix = true},
         {{"string(//force_update_source)", "online"},
          {"string(//bike_name)", "Bike 1"},
          {"string(//bike_name/@fixed)", "YES"}}},
        {"local and a blank bike name",
         {.source = 2, .bikeName = "   ", .bikeFix = true},
         {{"string(//force_update_source)", "local"}, {"count(//bike_name)", "0"}}},
        {"a heading without value; a value without heading",
         {.field1On = true, .name1 = "Frame", .field1Fix = true, .field2On = true, .value2 = "lost"},
         {{"string(//oem_field_name_1/@name)", "Frame"},
          {"string(//oem_field_name_1)", ""},
          {"count(//oem_field_name_1/@fixed)", "0"},
          {"count(//oem_field_name_2)", "0"}}},
        {"heading and value, fixed",
         {.field2On = true, .name2 = "Shop", .value2 = "North", .field2Fix = true},
         {{"string(//oem_field_name_2/@name)", "Shop"},
          {"string(//oem_field_name_2)", "North"},
          {"string(//oem_field_name_2/@fixed)", "YES"}}},
        {"facility 0, key serial number, IoT minimum",
         {.facilityOn = true, .facility = "0", .keySN = true, .iotOn = true, .iot = "2.6.1"},
         {{"string(//bike_assembly_facility)", "0"},
          {"string(//bike_assembly_facility/@fixed)", "NO"},
          {"count(//key_serial_number)", "1"},
          {"string(//key_serial_number)", ""},
          {"string(//iot_min_version)", "2.6.1"},
          {"count(//force_update_source)", "0"}}},
        {"toggles off keep their texts out",
         {.bikeName = "B",
          .facilityOn = false,
          .facility = "7",
          .iotOn = false,
          .iot = "2.6.1",
          .field1On = false,
          .name1 = "Frame",
          .value1 = "v"},
         {{"count(//bike_assembly_facility)", "0"},
          {"count(//iot_min_version)", "0"},
          {"count(//oem_field_name_1)", "0"},
          {"string(//bike_name/@fixed)", "NO"}}},
    };
    auto& page = openForExport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(*page.file);
        page.control<QComboBox>("updateSourceComboBox")->setCurrentIndex(c.in.source);
        set("txtFld_extra_bike_name", c.in.bikeName);
        tick("chkbxBikeNameSetFix", c.in.bikeFix);
        tick("chkbxFacilityEnabled", c.in.facilityOn);
        set("txtFld_extra_production_facility", c.in.facility);
        tick("chkbxFacilitySetFix", c.in.facilityFix);
        tick("chkbxKeySNEnabled", c.in.keySN);
        tick("chkbxIotMinVersionEnabled", c.in.iotOn);
        set("txtFld_extra_iot_min_version", c.in.iot);
        tick("chkbxExtraField1Enabled", c.in.field1On);
        set("txtFld_extra_config_2", c.in.name1);
        set("txtFld_extra_config_2v", c.in.value1);
        tick("chkbxExtraField1SetFix", c.in.field1Fix);
        tick("chkbxExtraField2Enabled", c.in.field2On);
        set("txtFld_extra_config_3", c.in.name2);
        set("txtFld_extra_config_3v", c.in.value2);
        tick("chkbxExtraField2SetFix", c.in.field2Fix);
        page.dialog_extra_config_input_accept();
        ASSERT_TRUE(QFile::exists(*page.file)) << m_console->lines().join('\n').toStdString();
        for (const auto& [expression, answer] : c.expected)
            EXPECT_EQ(xpath(*page.file, QLatin1String(expression)), QLatin1String(answer)) << expression;
    }

    // SKIP exports without any extra entry, whatever the dialog shows.
    QFile::remove(*page.file);
    page.dialog_extra_config_input_skip();
    ASSERT_TRUE(QFile::exists(*page.file));
    EXPECT_EQ(xpath(*page.file, "count(/Quorra/extra_configuration)"), "0");
}

TEST_F(QorConfigurationExportTest, TheFileHoldsThePagesValuesAsTyped)
{
    auto& page = openForExport();
    set("txtFldWheelCircumferenceOEM", "2310"); // typed, never written to the bike
    page.dialog_extra_config_input_skip();
    const QString file = *page.file;
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(xpath(file, "string(/Quorra/configuration/wheel_circumference)"), "2310");
    EXPECT_EQ(xpath(file, "string(/Quorra/configuration/oem_max_bike_speed)"), "25.0");
    EXPECT_EQ(xpath(file, "string(/Quorra/configuration/control_type)"), "pivra_control");
    EXPECT_EQ(xpath(file, "string(/Quorra/configuration/control_layout)"), "mountainbike");
    EXPECT_EQ(xpath(file, "string(/Quorra/configuration/big_chainring)"), "36");
    EXPECT_EQ(xpath(file, "string(/Quorra/configuration/Profile/Mode[@level='2']/@maxPower)"), "200");
    EXPECT_EQ(xpath(file, "string(/Quorra/configuration/Profile/Mode[@level='3']/@supportFactor)"), "350");
    EXPECT_TRUE(m_console->lines().contains("M Configuration file successfully exported"));
}

TEST_F(QorConfigurationExportTest, TheExportButtonOpensTheDialogOnlyForValidFields)
{
    auto& page = openForExport();
    m_view->show();
    auto* dialogBox = m_view->findChild<QWidget*>("dialogExtraConfigInputBox");
    page.control<QPushButton>("btnSave")->click();
    EXPECT_TRUE(eventually([&] { return dialogBox->isVisible(); }));
    set("txtFld_extra_bike_name", "City 7");
    screenshot("configwrite_export_dialog");
    page.dialog_extra_config_input_skip();
    EXPECT_TRUE(eventually([&] { return !dialogBox->isVisible(); }));

    set("txtFldWheelCircumference", "9999"); // far beyond the OEM value's adjustment
    if (!qEnvironmentVariable("GANTREL_SCREENSHOT_DIR").isEmpty()) {
        m_view->resize(1300, 900);
        m_view->show(); // dialogs open over a view on screen
    }
    m_console->clear();
    page.control<QPushButton>("btnSave")->click();
    EXPECT_TRUE(m_console->lines().contains("E Wrong field! cannot export file"));
    EXPECT_FALSE(page.control<QLabel>("validationLabel")->text().isEmpty());
    EXPECT_TRUE(eventually([&] { return m_view->findChild<QWidget*>("validationBox")->isVisible(); }));
    EXPECT_FALSE(dialogBox->isVisible());
    screenshot("configwrite_export_invalid");
}

TEST_F(QorConfigurationExportTest, GearFieldsWithoutASetStopTheExportBeforeTheChooser)
{
    auto& page = openForExport();
    set("txtFldChainring1", "");
    set("txtFldChainring2", "");
    page.dialog_extra_config_input_skip();
    EXPECT_TRUE(m_console->lines().contains("E Wrong gear ratio values"));
    EXPECT_EQ(page.choices, 0);
    EXPECT_FALSE(QFile::exists(*page.file));

    // A cancelled chooser writes nothing.
    set("txtFldChainring1", "36");
    page.file.reset();
    m_console->clear();
    page.dialog_extra_config_input_skip();
    EXPECT_EQ(page.choices, 1);
    EXPECT_TRUE(page.offeredName.startsWith(QStringLiteral("Quorra_"))) << page.offeredName.toStdString();
    EXPECT_TRUE(page.offeredName.endsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                          + QStringLiteral("_configuration.xml")))
        << page.offeredName.toStdString();
    EXPECT_FALSE(m_console->lines().join('\n').contains("export"));
}

// A file that cannot be written is told in an error pop-up beside the console's line.
TEST_F(QorConfigurationExportTest, AFileThatCannotBeWrittenShowsAnErrorPopUp)
{
    auto& page = openForExport();
    page.file = m_dir.filePath(QStringLiteral("no/such/folder/config"));
    m_console->clear();
    page.dialog_extra_config_input_skip();
    EXPECT_TRUE(m_console->lines().contains("E Something went wrong! Could not export file"));
    const auto shown = [&] {
        for (auto* label : m_view->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("CONFIGURATION FILE NOT WRITTEN") && !label->isHidden())
                return true;
        return false;
    };
    EXPECT_TRUE(eventually(shown));
}

} // namespace
} // namespace gantrel::test
