// User settings: defaults, migration, unit conversions, text forms and the stored round trip.
#include "core/ServiceGantrelApp.h"
#include "core/helpers/CustomDirectoryChooser.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/Preferences.h"
#include "core/settings/Settings.h"
#include "support/core/ShellFixture.h"

#include <QDir>

using gantrel::core::helpers::CustomDirectoryChooser;
using gantrel::core::helpers::CustomFileChooser;
using gantrel::core::helpers::Preferences;
using gantrel::core::settings::Settings;
using UNIT = Settings::UNIT;

// Checks Settings and the two choosers against the preference store in the fixture's temporary
// folder. A Settings object reads the store when it is built, so tests put keys first and then
// build a new object to see their effect. Changes made through setters are checked by building
// another object from the same file. The choosers use a separate node, with one key for files and
// another for directories.
class SettingsTest : public gantrel::test::ShellFixture
{
protected:
    Preferences node() { return Preferences::userNode(Preferences::SERVICE_NODE); }
};

TEST_F(SettingsTest, EmptyStoreGivesDefaults)
{
    const Settings s(QStringLiteral("linux-x86_64"));
    EXPECT_EQ(s.getLanguage(), "en");
    EXPECT_EQ(s.getDistanceSystem(), Settings::UNIT_SYSTEM::METRIC);
    EXPECT_EQ(s.getSpeedSystem(), Settings::UNIT_SYSTEM::METRIC);
    EXPECT_EQ(s.getTemperatureSystem(), Settings::UNIT_SYSTEM::METRIC);
    EXPECT_TRUE(s.isAnimation());
    EXPECT_EQ(s.getPageName(), "");
    EXPECT_FALSE(s.getConfigsLocation() || s.getFirmwaresLocation() || s.getExportsLocation());
    // The constructor's platform text decides the animation default: on for linux-x86_64, off for
    // linux-aarch64.
    EXPECT_FALSE(Settings(QStringLiteral("linux-aarch64")).isAnimation());
}

TEST_F(SettingsTest, OldUnitsKeyIsMigrated)
{
    node().putInt("UNITS", 1);
    // Building the object performs the migration: the old value 1 goes to distance and speed but
    // not to temperature, is written under the new key, and the old key is removed.
    const Settings s(QStringLiteral("linux-x86_64"));
    EXPECT_EQ(s.getDistanceSystem(), Settings::UNIT_SYSTEM::IMPERIAL);
    EXPECT_EQ(s.getSpeedSystem(), Settings::UNIT_SYSTEM::IMPERIAL);
    EXPECT_EQ(s.getTemperatureSystem(), Settings::UNIT_SYSTEM::METRIC);
    EXPECT_EQ(node().get("DISTANCE_UNITS"), "1");
    EXPECT_FALSE(node().contains("UNITS"));
    // 0 is metric and 1 imperial; a stored 2 is neither and falls back to metric.
    node().putInt("DISTANCE_UNITS", 2);
    EXPECT_EQ(Settings(QStringLiteral("x")).getDistanceSystem(), Settings::UNIT_SYSTEM::METRIC);
}

TEST_F(SettingsTest, ImperialConversionsAndTexts)
{
    node().putInt("DISTANCE_UNITS", 1);
    node().putInt("TEMP_UNITS", 1);
    gantrel::core::ServiceGantrelApp::getCoreBundle();
    const Settings s(QStringLiteral("x"));
    struct To
    {
        QVariant metric;
        UNIT unit;
        const char* text;
    };
    // Speeds do not keep their exact quotient: 45 km/h is 27.96 mph and gives 28, 32 is 19.88 and
    // gives 20, 25 is 15.53 and gives 15.5. Whole speeds print without a decimal, while 68.0 and
    // 4.0 keep theirs.
    for (const To& c : {To{45, UNIT::KM_H, "28"}, To{32, UNIT::KM_H, "20"}, To{25, UNIT::KM_H, "15.5"},
                        To{20, UNIT::C, "68.0"}, To{100, UNIT::MM, "4.0"}, To{1.0e9, UNIT::KM, "6.21371E8"}})
        EXPECT_EQ(Settings::numberText(s.convertToUser(c.metric, c.unit)), c.text) << c.text;
    struct From
    {
        double user;
        UNIT unit;
        const char* text;
    };
    // The way back must return 45 and 32 exactly, although 20 mph is 32.19 km/h. 15.5 mph is 24.94
    // km/h and gives 24.9, so the 25 from above does not survive the round trip.
    for (const From& c : {From{28.0, UNIT::KM_H, "45"}, From{20.0, UNIT::KM_H, "32"}, From{15.5, UNIT::KM_H, "24.9"},
                          From{68.0, UNIT::C, "20.0"}})
        EXPECT_EQ(Settings::numberText(s.convertFromUser(c.user, c.unit)), c.text) << c.text;
    // The key is changed inside the lambda, before the object is built, because the units are
    // taken from the store at construction.
    const Settings metric = [&] {
        node().putInt("DISTANCE_UNITS", 0);
        return Settings(QStringLiteral("x"));
    }();
    EXPECT_EQ(metric.formatToUser(25, UNIT::KM_H), "25 km/h");
    // The number's type decides the text: an integer 25 prints without a decimal, a double 25.0
    // with one.
    EXPECT_EQ(metric.formatToUser(25.0, UNIT::KM_H), "25.0 km/h");
}

TEST_F(SettingsTest, ValuesSurviveAReload)
{
    Settings s(QStringLiteral("x"));
    const std::size_t before = s.hash();
    s.setLanguage("de");
    s.set_distance_units(1);
    s.set_temp_units(1);
    // The stored address must come back with "a/.." resolved and its final slash kept.
    s.setExportsLocation(QUrl(QStringLiteral("file:///tmp/a/../exports/")));
    s.persistNow();
    EXPECT_NE(s.hash(), before);
    Preferences::setStoreFileForTesting(storeFile()); // drop the cached store: read the file again
    const Settings again(QStringLiteral("x"));
    EXPECT_EQ(again, s);
    EXPECT_EQ(again.hash(), s.hash());
    EXPECT_EQ(again.getLanguage(), "de");
    EXPECT_EQ(again.getExportsLocation()->toString(), "file:///tmp/exports/");
    Settings cleared(QStringLiteral("x"));
    // No persistNow follows: clearing the location must remove the key from the store by itself.
    cleared.setExportsLocation(std::nullopt);
    EXPECT_FALSE(node().contains("EXPORTS_LOCATION"));
}

TEST_F(SettingsTest, ChoosersRememberTheirFoldersApart)
{
    QDir(tempPath("")).mkpath(QString::fromUtf8("exports/Übung"));
    const QString exports = tempPath("exports");
    // The file need not exist; its parent folder is what gets remembered, as a plain path.
    CustomFileChooser::rememberChoice(exports + "/log.csv");
    auto misc = Preferences::userNode(Preferences::MISC_NODE);
    EXPECT_EQ(misc.get("last_location"), QDir(exports).absolutePath());
    CustomFileChooser files;
    files.setInitialDirectory();
    EXPECT_EQ(files.initialDirectory(), QDir(exports).absolutePath());
    EXPECT_FALSE(misc.contains("last_directory_location"));

    const QString uebung = exports + QString::fromUtf8("/Übung");
    CustomDirectoryChooser::rememberChoice(uebung);
    const QString stored = misc.get("last_directory_location");
    EXPECT_TRUE(stored.startsWith("file:/")) << stored.toStdString();
    // The directory chooser stores a file URL with a final slash, unlike the plain path above. Ü
    // is the UTF-8 bytes C3 9C, hence %C3%9C.
    EXPECT_TRUE(stored.endsWith("/%C3%9Cbung/")) << stored.toStdString();
    CustomDirectoryChooser dirs;
    dirs.setInitialDirectory(std::nullopt);
    EXPECT_EQ(QDir(dirs.initialDirectory()).absolutePath(), QDir(uebung).absolutePath());
    // A remembered folder that is gone is ignored.
    QDir(uebung).removeRecursively();
    CustomDirectoryChooser gone;
    gone.setInitialDirectory(std::nullopt);
    EXPECT_TRUE(gone.initialDirectory().isEmpty());
    // A folder given to the constructor is kept as it is, even though this test never creates it.
    EXPECT_EQ(CustomDirectoryChooser("/given").initialDirectory(), "/given");
}
