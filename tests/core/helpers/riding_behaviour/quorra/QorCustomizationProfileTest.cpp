/*
 * Checks a profile type that comes from three sources: built-in presets chosen by role, direct
 * construction, and entries stored in the preferences. Much of it concerns identity, because a
 * profile may carry an id, and equality, hash code and copying treat that id differently. Stored
 * entries pair a UUID key with a Base64 text, and deSerialize either returns a full profile or
 * nothing. The last test puts such entries into a temporary preferences file and reads them back
 * through loadSavedProfiles.
 */
#include "core/helpers/Preferences.h"
#include "core/helpers/riding_behaviour/quorra/QorCustomizationProfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::Preferences;
using gantrel::core::helpers::riding_behaviour::QorCustomizationProfile;
using gantrel::core::helpers::riding_behaviour::QorSupportSetting;
using MODE = QorSupportSetting::MODE;

namespace {

// Only the first value of each mode varies, so two calls that differ in one argument give profiles
// that differ in one number.
QorCustomizationProfile::Settings settings(int a, int b, int c)
{
    return {{MODE::AUVEL, QorSupportSetting(a, 120, 15)},
            {MODE::MERREN, QorSupportSetting(b, 250, 35)},
            {MODE::BRAXO, QorSupportSetting(c, 150, 60)}};
}

// Stored values are Base64 text, so the cases can spell out the plain entry and leave the encoding
// to this helper.
QString b64(const char* text)
{
    return QString::fromLatin1(QByteArray(text).toBase64());
}

const QString kKey = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

} // namespace

// BASIC gets seven presets in a fixed order, and OEM gets one more, which comes last.
TEST(QorCustomizationProfileTest, PresetsFollowTheRole)
{
    const auto basic = QorCustomizationProfile::getDefaultProfiles(AuthRoles::BASIC);
    const auto oem = QorCustomizationProfile::getDefaultProfiles(AuthRoles::OEM);
    const QStringList names{"Factory Default", "Fitness", "Gravel", "Mountainbike", "Road", "Ferrow", "Urban"};
    ASSERT_EQ(basic.size(), 7U);
    ASSERT_EQ(oem.size(), 8U);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(basic[static_cast<std::size_t>(i)].getName(), names[i]);
    EXPECT_EQ(oem.back().getName(), QStringLiteral("Shop Demo"));
    // Spot checks of single presets: the extra one for OEM here, and index 3, Mountainbike, below.
    const auto& demo = oem.back().getSettings()->at(MODE::BRAXO);
    EXPECT_EQ(demo.getMaxPower(), 350);
    EXPECT_EQ(demo.getSupportFactor(), 100);
    EXPECT_EQ(demo.getRampUp(), 90);
    const auto& mountain = basic[3].getSettings()->at(MODE::MERREN);
    EXPECT_EQ(mountain.getMaxPower(), 300);
    EXPECT_EQ(mountain.getSupportFactor(), 260);
    EXPECT_EQ(mountain.getRampUp(), 40);
}

// The hash leaves the id out while equals takes it into account. Equal hashes therefore do not
// mean equal profiles.
TEST(QorCustomizationProfileTest, CopiesGetNewIdsAndKeepEqualHashes)
{
    auto first = QorCustomizationProfile::getDefaultProfiles(AuthRoles::BASIC);
    auto second = QorCustomizationProfile::getDefaultProfiles(AuthRoles::BASIC);
    EXPECT_TRUE(first[0].getId().has_value());
    // The factory preset carries an id that is new on each call, so two otherwise identical
    // presets are not equal.
    EXPECT_FALSE(first[0].equals(second[0]));
    EXPECT_EQ(first[0].hashCode(), second[0].hashCode());
    EXPECT_EQ(first[0].hashCode(), QorCustomizationProfile::FACTORY_DEFAULT().hashCode());
    EXPECT_TRUE(first[1].equals(second[1])); // no id, equal values

    // The copy constructor does not keep the id, so the copy differs from its source although the
    // values are the same.
    QorCustomizationProfile copy(first[0]);
    EXPECT_FALSE(copy.equals(first[0]));
    // The settings are copied too, not shared. Raising the copy to 200 leaves 120 in the source
    // and in a newly made factory preset.
    copy.getSettings()->at(MODE::AUVEL).setMaxPower(200);
    EXPECT_EQ(first[0].getSettings()->at(MODE::AUVEL).getMaxPower(), 120);
    EXPECT_EQ(QorCustomizationProfile::FACTORY_DEFAULT().getSettings()->at(MODE::AUVEL).getMaxPower(), 120);
}

// Without ids, equality rests on the settings alone: the names "a" and "b" do not matter, but 301
// instead of 300 does.
TEST(QorCustomizationProfileTest, IdentityAndValidity)
{
    const QorCustomizationProfile a(QStringLiteral("a"), settings(100, 200, 300));
    const QorCustomizationProfile b(QStringLiteral("b"), settings(100, 200, 300));
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_FALSE(a.equals(QorCustomizationProfile(QStringLiteral("a"), settings(100, 200, 301))));

    // Missing settings are allowed and give the fixed hash 31, but they do not count as valid. The
    // same goes for settings that lack one of the three modes.
    const QorCustomizationProfile none(QStringLiteral(""), std::nullopt);
    EXPECT_EQ(none.hashCode(), 31);
    EXPECT_FALSE(none.hasValidSettings());
    EXPECT_EQ(none.toString(), QString());
    auto partial = settings(100, 200, 300);
    partial.erase(MODE::MERREN);
    EXPECT_FALSE(QorCustomizationProfile(QStringLiteral("p"), partial).hasValidSettings());
    EXPECT_TRUE(a.hasValidSettings());
    EXPECT_EQ(QorCustomizationProfile(QStringLiteral("Mountainbike"), std::nullopt).toString(),
              QStringLiteral("Mountainbike"));
}

// One stored entry and its expected reading. The name and the three numbers are compared only when
// readable is true; other rows fill them with placeholders.
struct StoredCase
{
    const char* label;
    QString key;
    QString value;
    bool readable;
    QString name;
    int auvelMaxPower, auvelSupport, auvelRampUp;
};

class QorStoredEntry : public testing::TestWithParam<StoredCase>
{
};

TEST_P(QorStoredEntry, ReadsOrSkips)
{
    const StoredCase& c = GetParam();
    const auto profile = QorCustomizationProfile::deSerialize(c.key, c.value);
    ASSERT_EQ(profile.has_value(), c.readable);
    // An unreadable entry has no profile to look into, so the checks below would access an empty
    // optional.
    if (!c.readable)
        return;
    EXPECT_EQ(profile->getName(), c.name);
    // The id is taken from the key, not from the encoded text.
    EXPECT_EQ(profile->getId(), QUuid::fromString(c.key));
    const auto& s = profile->getSettings()->at(MODE::AUVEL);
    EXPECT_EQ(s.getMaxPower(), c.auvelMaxPower);
    EXPECT_EQ(s.getSupportFactor(), c.auvelSupport);
    EXPECT_EQ(s.getRampUp(), c.auvelRampUp);
    EXPECT_TRUE(profile->hasValidSettings());
}

// The text holds a name and three groups, each opened by m and holding three numbers. Numbers out
// of range are limited, so 400, 50 and -5 become 350, 90 and 0. A number beyond int, such as
// 2147483648, makes the entry unreadable instead. A backslash keeps a colon inside the name, and a
// lone 0xE9 byte, which is not valid UTF-8, turns into U+FFFD. Surplus numbers and groups are
// ignored, but missing ones are not tolerated.
INSTANTIATE_TEST_SUITE_P(
    Entries, QorStoredEntry,
    testing::Values(
        StoredCase{"plain", kKey, b64("abc:m:120:120:15:m:280:250:35:m:350:150:60"), true, "abc", 120, 120, 15},
        StoredCase{"clamped", kKey, b64("x:m:400:50:-5:m:280:250:35:m:350:150:60"), true, "x", 350, 90, 0},
        StoredCase{"escapedColon", kKey, b64("a\\:b:m:120:120:15:m:280:250:35:m:350:150:60"), true, "a:b", 120, 120, 15},
        StoredCase{"highByte", kKey, QString::fromLatin1(QByteArray("\xE9:m:120:120:15:m:1:1:1:m:1:1:1").toBase64()),
                   true, QString(QChar(0xFFFD)), 120, 120, 15},
        StoredCase{"extraIgnored", kKey, b64("e:m:120:120:15:9:m:280:250:35:m:350:150:60:m:x"), true, "e", 120, 120, 15},
        StoredCase{"plusSign", kKey, b64("p:m:+120:120:15:m:280:250:35:m:350:150:60"), true, "p", 120, 120, 15},
        StoredCase{"empty", kKey, QString(), false, {}, 0, 0, 0},
        StoredCase{"notBase64", kKey, QStringLiteral("!!!"), false, {}, 0, 0, 0},
        StoredCase{"threePieces", kKey, b64("t:m:120:120:15:m:280:250:35"), false, {}, 0, 0, 0},
        StoredCase{"twoNumbers", kKey, b64("t:m:120:120:m:280:250:35:m:350:150:60"), false, {}, 0, 0, 0},
        StoredCase{"nonNumeric", kKey, b64("t:m:120:abc:15:m:280:250:35:m:350:150:60"), false, {}, 0, 0, 0},
        StoredCase{"tooLarge", kKey, b64("t:m:2147483648:1:1:m:280:250:35:m:350:150:60"), false, {}, 0, 0, 0},
        StoredCase{
            "keyNotUuid", QStringLiteral("not-a-uuid"), b64("abc:m:120:120:15:m:280:250:35:m:350:150:60"), false, {}, 0, 0, 0}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.label); });

TEST(QorCustomizationProfileTest, LoadsReadableStoredEntriesInKeyOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Redirects the preferences to a file in the temporary directory, so the test starts from an
    // empty store and leaves the user's settings alone.
    Preferences::setStoreFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    EXPECT_TRUE(QorCustomizationProfile::loadSavedProfiles().empty());

    Preferences node = Preferences::userNode(QStringLiteral("VELKO/QORPROFILES"));
    const QString second = QStringLiteral("ffffffff-d9cb-469f-a165-70867728950e");
    // The entries are put in reverse order of their keys. The result must start with the key
    // beginning 0f, which shows that the order comes from the keys and not from insertion.
    node.put(second, b64("second:m:120:120:15:m:280:250:35:m:350:150:60"));
    node.put(kKey, b64("first:m:120:120:15:m:280:250:35:m:350:150:60"));
    // This key sorts between the other two, and its value cannot be read. It must be skipped
    // without ending the load, as the entry after it is still expected.
    node.put(QStringLiteral("11111111-d9cb-469f-a165-70867728950e"), QStringLiteral("broken"));
    ASSERT_TRUE(node.flush());

    const auto loaded = QorCustomizationProfile::loadSavedProfiles();
    ASSERT_EQ(loaded.size(), 2U);
    EXPECT_EQ(loaded[0].getName(), QStringLiteral("first"));
    EXPECT_EQ(loaded[1].getName(), QStringLiteral("second"));
    // Copying a profile changes its id, so this also shows that loading hands the profiles on
    // without such a copy.
    EXPECT_EQ(loaded[1].getId(), QUuid::fromString(second));
    // The store path is static and would outlast dir, which removes its directory when it goes out
    // of scope.
    Preferences::setStoreFileForTesting(QString());
}
