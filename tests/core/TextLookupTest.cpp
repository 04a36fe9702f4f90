// The properties parser, the two text lookups with their fallbacks, and the bundles' key sets.
#include "core/ServiceGantrelApp.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/Utilities.h"
#include "support/core/ShellFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using gantrel::core::ServiceGantrelApp;
using gantrel::core::helpers::MessageBundle;
using gantrel::core::helpers::Preferences;
using gantrel::core::helpers::Utilities;

// Feeds one small properties text through the parser, with an entry for each syntax rule, then
// checks each value by its key.
TEST(MessageBundleTest, ParsesEscapesContinuationsAndSeparators)
{
    // Doubled backslashes reach the parser as single ones, so it sees the two characters \n in the
    // value of "a" and has to decode them, while a plain \n here ends a line. The last entry is
    // split into two literals because \x takes every hex digit that follows: the b of "bung" would
    // otherwise join \x9c.
    const auto bundle = MessageBundle::parse("a=line one\\nline two\n"
                                             "zh=\\u7b80\\u4f53\\u4e2d\\u6587\n"
                                             "long=first \\\n    second\n"
                                             "# comment\n"
                                             "\n"
                                             "colon: value with = sign\n"
                                             "slash=back\\\\slash\n"
                                             "umlaut=\xc3\x9c"
                                             "bung\n");
    EXPECT_EQ(bundle->get("a"), QStringLiteral("line one\nline two"));
    EXPECT_EQ(bundle->get("zh"), QString::fromUtf8("简体中文"));
    // A backslash at the end of a line joins it to the next one, whose leading blanks are dropped.
    // The blank before the backslash stays, so the result has exactly one space.
    EXPECT_EQ(bundle->get("long"), QStringLiteral("first second"));
    // The first separator ends the key, here the colon. The equals sign after it belongs to the
    // value, and the blank behind the colon does not.
    EXPECT_EQ(bundle->get("colon"), QStringLiteral("value with = sign"));
    EXPECT_EQ(bundle->get("slash"), QStringLiteral("back\\slash"));
    EXPECT_EQ(bundle->get("umlaut"), QString::fromUtf8("Übung"));
    // The keys are a, zh, long, colon, slash and umlaut. The comment, the empty line and the
    // continuation line add no entry.
    EXPECT_EQ(bundle->size(), 6);
    EXPECT_FALSE(bundle->get("# comment").has_value());
}

class TextLookupTest : public gantrel::test::ShellFixture
{
protected:
    // Stores the language before the application is set up again, so that the new setup finds it.
    // Without the reset, a setup made earlier in the process could still be in place.
    void useLanguage(const char* language)
    {
        auto node = Preferences::userNode(Preferences::SERVICE_NODE);
        node.put("LANGUAGE", language);
        node.flush();
        ServiceGantrelApp::resetForTesting();
        ServiceGantrelApp::setup(gantrel::core::GantrelVariant::BASIC, gantrel::core::auth::AuthRoles::BASIC);
    }
};

TEST_F(TextLookupTest, FallbacksFollowTheRules)
{
    useLanguage("en");
    // A null bundle stands for a page without texts of its own; the lookup then goes to the core
    // bundle.
    const auto none = gantrel::core::helpers::BundlePtr();
    // Key in the core bundle.
    EXPECT_EQ(Utilities::getLocalizedString(none, "units.km_h", "x"), "km/h");
    // Only German and Chinese hold this key.
    EXPECT_EQ(Utilities::getLocalizedString(none, "qor_config.pivra_control_dialog.title", "fb"), "fb");
    // A null fallback is a case of its own: the missing key is shown instead, so a lookup without
    // a fallback still yields a visible text.
    EXPECT_EQ(Utilities::getLocalizedString(none, "qor_config.pivra_control_dialog.title", QString()),
              "qor_config.pivra_control_dialog.title");
    EXPECT_EQ(Utilities::getLocalizedString(none, "no.such.key", "Battery"), "Battery");
    EXPECT_EQ(Utilities::getLocalizedString(none, "no.such.key", QString()), "no.such.key");
    // A null key can match nothing, so the fallback is returned. With both null, the result is the
    // word "null" and not an empty string.
    EXPECT_EQ(Utilities::getLocalizedString(none, QString(), "Battery"), "Battery");
    EXPECT_EQ(Utilities::getLocalizedString(none, QString(), QString()), "null");
    // The two-argument form before any main controller exists.
    EXPECT_EQ(Utilities::getLocalizedString("units.km_h", "km/h fallback"), "km/h fallback");
    // The core bundle holds units.km_h, as the first check shows, yet this form returns the
    // fallback, or the key when the fallback is null.
    EXPECT_EQ(Utilities::getLocalizedString("units.km_h", QString()), "units.km_h");
    // A page bundle first, then the core bundle.
    const auto page = MessageBundle::parse("units.km=KILO\n");
    // Both bundles hold units.km and the page's text wins. The page lacks units.mile, so that text
    // comes from the core bundle and the fallback "x" stays unused.
    EXPECT_EQ(Utilities::getLocalizedString(page, "units.km", "x"), "KILO");
    EXPECT_EQ(Utilities::getLocalizedString(page, "units.mile", "x"), "Miles");
    EXPECT_EQ(Utilities::getLocalizedString(none, "settings.language.zh", "x"), QString::fromUtf8("简体中文"));
}

TEST_F(TextLookupTest, GermanBundleServesGermanTexts)
{
    useLanguage("de");
    const auto none = gantrel::core::helpers::BundlePtr();
    EXPECT_EQ(ServiceGantrelApp::getLocale(), "de");
    EXPECT_EQ(Utilities::getLocalizedString(none, "units.km_h", "x"), "km/h");
    EXPECT_EQ(Utilities::getLocalizedString(none, "settings.title", "x"), "Einstellungen");
    // The key that falls back to "fb" under English is found here. Only the finding is checked,
    // not the wording.
    EXPECT_NE(Utilities::getLocalizedString(none, "qor_config.pivra_control_dialog.title", "fb"), "fb");
}

namespace {

// Collects the keys of one language's bundle from the application's resources, which must be
// registered before the call.
QSet<QString> bundleKeys(const char* language)
{
    const auto bundle = MessageBundle::fromFile(QStringLiteral(":/core/assets/Bundles_%1.properties").arg(language));
    EXPECT_TRUE(bundle) << language;
    QSet<QString> keys;
    // EXPECT_TRUE records a failure but goes on, so a null bundle must be skipped here. The empty
    // set returned then makes the later checks for that language fail too.
    if (bundle)
        for (const QString& k : bundle->keys())
            keys.insert(k);
    return keys;
}

// Keys the shell's code passes to the lookups (page titles, unit labels, settings texts).
const char* const kCodeKeys[] = {
    "qor_product_information.heading",
    "qor_live_data.heading",
    "qor_configuration.heading",
    "qor_firmware_update.heading",
    "CALIBRATION",
    "logs.heading",
    "product_information.heading",
    "bike_usage.heading",
    "diagnosis.heading",
    "live_data.heading",
    "configuration.heading",
    "customizer.heading",
    "firmware_update.heading",
    "units.km",
    "units.mile",
    "units.cm",
    "units.inch",
    "units.km_h",
    "units.mile_h",
    "units.celsius",
    "units.fahrenheit",
    "units.mm",
    "settings.title",
    "settings.language.en",
    "settings.language.de",
    "settings.language.zh",
    "settings.distance_unit.metric",
    "settings.distance_unit.imperial",
    "settings.temperature_unit.celsius",
    "settings.temperature_unit.fahrenheit",
    "settings.bad_selection",
    "settings.location_not_readable",
    "settings.location_not_writable",
    "settings.unexpected_error",
    "settings.unexpected_error_occurred",
    "settings.select_configs_location",
    "settings.select_firmwares_location",
    "settings.select_exports_location",
};

} // namespace

// Gathers the keys named in code and those found in the view files, then looks each one up in all
// three languages.
TEST(BundleFilesTest, EveryKeyTheShellUsesExistsInEveryLanguage)
{
    ServiceGantrelApp::getCoreBundle(); // registers the resources
    const auto en = bundleKeys("en");
    const auto de = bundleKeys("de");
    const auto zh = bundleKeys("zh");
    QStringList used;
    for (const char* k : kCodeKeys)
        used << QString::fromLatin1(k);
    // Every "%key" text of the views.
    const QRegularExpression viewKey(QStringLiteral("<string>%([A-Za-z0-9_.]+)</string>"));
    // Reads the views from the source tree, so a new .ui file in any subfolder is covered without
    // a change here.
    QDirIterator it(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src"), {QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int views = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++views;
        // Captures the key without its percent sign: <string>%units.km</string> gives units.km.
        // Texts with other characters, such as blanks, do not match and are not checked.
        auto matches = viewKey.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            used << matches.next().captured(1);
    }
    // With a wrong source path the loop would find no file and the test would pass without having
    // looked at a view.
    EXPECT_GE(views, 3);
    for (const QString& key : used) {
        EXPECT_TRUE(en.contains(key)) << "en lacks " << key.toStdString();
        EXPECT_TRUE(de.contains(key)) << "de lacks " << key.toStdString();
        EXPECT_TRUE(zh.contains(key)) << "zh lacks " << key.toStdString();
    }
    // German and Chinese hold every English key, plus the two English lacks.
    for (const QString& key : en) {
        EXPECT_TRUE(de.contains(key)) << "de lacks " << key.toStdString();
        EXPECT_TRUE(zh.contains(key)) << "zh lacks " << key.toStdString();
    }
    // FallbacksFollowTheRules relies on English lacking the title key, so adding it there would
    // break that test as well.
    for (const char* extra : {"qor_config.pivra_control_dialog.title", "qor_config.pivra_control_dialog.body"}) {
        EXPECT_FALSE(en.contains(extra));
        EXPECT_TRUE(de.contains(extra));
        EXPECT_TRUE(zh.contains(extra));
    }
}
