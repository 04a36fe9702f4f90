#include "arvion/torvel/Torvel.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "core/helpers/riding_behaviour/brenna/ProfileError.h"
#include "core/helpers/riding_behaviour/brenna/LegacyPresetMigration.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using gantrel::arvion::torvel::Torvel;
using gantrel::test::arvion::TorvelOnSimulatedUnit;
using gantrel::arvion::torvel::properties::RidingBehaviourData;
using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::Preferences;
using gantrel::core::helpers::riding_behaviour::CustomizationProfile;
using gantrel::core::helpers::riding_behaviour::ProfileError;
using gantrel::core::helpers::riding_behaviour::LegacyPresetMigration;
using gantrel::core::helpers::riding_behaviour::SupportSetting;
using MODE = SupportSetting::MODE;

namespace {

class StoreFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Preferences::setStoreFileForTesting(m_dir.filePath(QStringLiteral("preferences.ini")));
    }
    void TearDown() override { Preferences::setStoreFileForTesting(QString()); }
    // A store whose folder is a plain file: nothing can be written there, even as root.
    void makeStoreUnwritable()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        Preferences::setStoreFileForTesting(m_dir.filePath(QStringLiteral("blocker/preferences.ini")));
    }
    QTemporaryDir m_dir;
};

// One reported record: per mode max power, ramp-up, torque, reactivity.
void report(RidingBehaviourData& data, const int v[3][4])
{
    std::array<RidingBehaviourData::Mode, 3> modes;
    for (int i = 0; i < 3; ++i)
        modes[static_cast<std::size_t>(i)] = {v[i][0], v[i][1], v[i][2], v[i][3]};
    data.update(modes);
}

QByteArray request(std::initializer_list<int> modes, std::initializer_list<int> reactivity)
{
    // modes: per mode max power, torque, ramp-up
    QByteArray out;
    out.append(char(3)).append(char(5));
    auto it = modes.begin();
    for (int i = 0; i < 3; ++i) {
        const int power = *it++, torque = *it++, ramp = *it++;
        out.append(char(ramp)).append(char(torque & 0xFF)).append(char(torque >> 8));
        out.append(char(power & 0xFF)).append(char(power >> 8));
    }
    for (int r : reactivity)
        out.append(char(r));
    out.append(QByteArray(24, char(0xFF)));
    return out;
}

CustomizationProfile profile(const char* name, int a, int b, int c, bool withReactivity = false)
{
    CustomizationProfile::Settings s{{MODE::AUVEL, SupportSetting(a, 120, 15, 10, false)},
                                     {MODE::MERREN, SupportSetting(b, 250, 35, 20, false)},
                                     {MODE::BRAXO, SupportSetting(c, 150, 60, 30, false)}};
    return CustomizationProfile(QString::fromLatin1(name), std::move(s), withReactivity);
}

} // namespace

TEST(CustomizationProfileTest, PresetsHoldTheTableValues)
{
    const auto& moderate = CustomizationProfile::MODERATE().getSupportSettings();
    EXPECT_EQ(moderate->at(MODE::AUVEL).getSupportFactor(), 120);
    EXPECT_EQ(moderate->at(MODE::MERREN).getSupportFactorTorque(), 228);
    EXPECT_EQ(moderate->at(MODE::BRAXO).getSupportFactor(), 150);
    EXPECT_EQ(CustomizationProfile::PERFORMANCE().getSupportSettings()->at(MODE::MERREN).getSupportFactor(), 380);
    EXPECT_EQ(CustomizationProfile::PRESETS_BY_NAME().size(), 3U);
    EXPECT_EQ(CustomizationProfile::LEGACY_PRESETS().values().size(), 6U);
    const auto old = CustomizationProfile::LEGACY_PRESETS().get(QStringLiteral("Moderate"), 2.02);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ((*old)->getSupportSettings()->at(MODE::MERREN).getSupportFactor(), 310);
    EXPECT_TRUE(CustomizationProfile::LEGACY_PRESETS()
                    .get(QStringLiteral("Eco"), 2.11)
                    .value()
                    ->hasEqualvalues(CustomizationProfile::ECO()));
}

TEST(CustomizationProfileTest, SerializesTheStoredForm)
{
    CustomizationProfile abc(CustomizationProfile::MODERATE());
    abc.setName(QStringLiteral("abc"));
    EXPECT_EQ(abc.serialize(), QStringLiteral("YWJjOm06MTAwOjEyMDoxNTptOjIxMDoyNTA6MzU6bToyNTA6MTUwOjYwOg=="));

    CustomizationProfile odd(CustomizationProfile::MODERATE());
    odd.setName(QStringLiteral("a:b\u00e9"));
    const auto back = CustomizationProfile::deSerialize(QStringLiteral("any key"), odd.serialize());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->getName(), QStringLiteral("a:b?"));
    EXPECT_EQ(back->getId(), QStringLiteral("any key"));
    EXPECT_FALSE(back->isWithReactivity());
    EXPECT_EQ(back->getSupportSettings()->at(MODE::BRAXO).getReactivity(), 50);
    EXPECT_TRUE(back->hasEqualvalues(CustomizationProfile::MODERATE()));

    const auto clamped = CustomizationProfile::deSerialize(
        QStringLiteral("k"), QString::fromLatin1(QByteArray("c:m:400:50:10:m:1:1:1:m:1:1:1:").toBase64()));
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->getSupportSettings()->at(MODE::AUVEL).getMaxPower(), 300);
    EXPECT_EQ(clamped->getSupportSettings()->at(MODE::AUVEL).getSupportFactor(), 90);
    EXPECT_FALSE(CustomizationProfile::deSerialize(QStringLiteral("k"), QStringLiteral("YWJj%")));

    EXPECT_THROW(CustomizationProfile(std::nullopt, CustomizationProfile::Settings{}).serialize(), ProfileError);
}

TEST(CustomizationProfileTest, IdentityHashAndText)
{
    auto a = profile("a", 100, 200, 300);
    auto b = profile("b", 100, 200, 300);
    a.setId(QStringLiteral("1"));
    b.setId(QStringLiteral("2"));
    EXPECT_FALSE(a.equals(b));
    EXPECT_TRUE(a.hasEqualvalues(b));
    EXPECT_EQ(a.hashCode(), b.hashCode());
    const CustomizationProfile empty(QStringLiteral("e"), std::nullopt);
    EXPECT_EQ(empty.hashCode(), 31);
    EXPECT_FALSE(empty.hasEqualvalues(a));
    EXPECT_FALSE(a.hasEqualvalues(empty));
    // Reactivity takes no part in equality.
    EXPECT_TRUE(profile("r", 100, 200, 300, true).hasEqualvalues(a));
    EXPECT_EQ(CustomizationProfile::MODERATE().toString(), QStringLiteral("Moderate"));
}

TEST_F(StoreFixture, SavesListsAndDeletesProfiles)
{
    auto p = profile("Tour", 100, 200, 300);
    p.saveToDisk();
    ASSERT_TRUE(p.getId().has_value());
    EXPECT_EQ(p.getId()->size(), 36);
    EXPECT_FALSE(QUuid::fromString(*p.getId()).isNull());
    const QString id = *p.getId();
    p.getSupportSettings()->at(MODE::AUVEL).setMaxPower(150);
    p.saveToDisk();
    EXPECT_EQ(*p.getId(), id);

    auto loaded = CustomizationProfile::loadSavedProfiles();
    ASSERT_EQ(loaded.size(), 1U);
    EXPECT_EQ(loaded[0].getId(), id);
    EXPECT_EQ(loaded[0].getSupportSettings()->at(MODE::AUVEL).getMaxPower(), 150);

    auto never = profile("never", 100, 200, 300);
    never.deleteFromDisk();
    EXPECT_EQ(CustomizationProfile::loadSavedProfiles().size(), 1U);
    p.deleteFromDisk();
    EXPECT_TRUE(CustomizationProfile::loadSavedProfiles().empty());
}

TEST_F(StoreFixture, AStoreThatCannotBeWrittenIsReported)
{
    makeStoreUnwritable();
    auto p = profile("lost", 100, 200, 300);
    EXPECT_THROW(p.saveToDisk(), ProfileError);
    p.setId(QStringLiteral("x"));
    EXPECT_THROW(p.deleteFromDisk(), ProfileError);
}

TEST(CustomizationProfileHomeTest, StoresInTheUsersOwnPreferenceFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    Preferences::setStoreFileForTesting(QString());

    auto p = profile("Home", 100, 200, 300);
    p.saveToDisk();
    const QString file = home.filePath(QStringLiteral(".config/velko/preferences.ini"));
    EXPECT_EQ(Preferences::storeFile(), file);
    QSettings stored(file, QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("VELKO/PROFILES/") + *p.getId()).toString(), p.serialize());
    p.deleteFromDisk();

    qputenv("HOME", oldHome);
    if (!oldConfig.isNull())
        qputenv("XDG_CONFIG_HOME", oldConfig);
    Preferences::setStoreFileForTesting(QString());
}

TEST(CustomizationProfileTest, BuildsFromTheUnitsRecord)
{
    RidingBehaviourData data;
    EXPECT_FALSE(CustomizationProfile::validateRidingBehaviourData(nullptr));
    EXPECT_FALSE(CustomizationProfile::validateRidingBehaviourData(&data));
    const int values[3][4] = {{100, 15, 73, 120}, {210, 35, 228, 70}, {250, 60, 109, 0}};
    report(data, values);
    EXPECT_TRUE(CustomizationProfile::validateRidingBehaviourData(&data));

    const CustomizationProfile plain(data, false);
    EXPECT_TRUE(plain.hasEqualvalues(CustomizationProfile::MODERATE()));
    EXPECT_EQ(plain.getSupportSettings()->at(MODE::MERREN).getReactivity(), 50);
    EXPECT_EQ(plain.toString(), QString());
    const CustomizationProfile own(data, true);
    EXPECT_EQ(own.getSupportSettings()->at(MODE::AUVEL).getReactivity(), 50); // 120 is out of range
    EXPECT_EQ(own.getSupportSettings()->at(MODE::MERREN).getReactivity(), 70);
    EXPECT_EQ(own.getSupportSettings()->at(MODE::BRAXO).getReactivity(), 0);

    std::array<RidingBehaviourData::Mode, 3> partial{};
    partial[0] = {100, 15, 73, std::nullopt};
    partial[1] = {210, 35, 228, std::nullopt};
    partial[2] = {250, std::nullopt, 109, 1};
    data.update(partial);
    EXPECT_FALSE(CustomizationProfile::validateRidingBehaviourData(&data));
}

struct WriteCase
{
    const char* label;
    bool withReactivity;
    double firmware;
    AuthRoles role;
    bool ownReactivity;
};

class WriteToTorvel : public testing::TestWithParam<WriteCase>
{
};

TEST_P(WriteToTorvel, ChoosesTheReactivitySource)
{
    const WriteCase& c = GetParam();
    TorvelOnSimulatedUnit link{0.0};
    Torvel& unit = link.torvel();
    unit.getStatus().setSoftwareVersion(c.firmware);
    const int values[3][4] = {{100, 15, 73, 41}, {210, 35, 228, 42}, {250, 60, 109, 43}};
    report(unit.getRidingBehaviourData(), values);
    profile("p", 100, 200, 300, c.withReactivity).writeToTorvel(unit, c.role);
    const auto sent = link.takeFrames();
    ASSERT_EQ(sent.size(), 1U);
    ASSERT_EQ(sent[0].size(), Torvel::kRidingBehaviourRequestSize);
    const QByteArray expected = c.ownReactivity ? request({100, 73, 15, 200, 228, 35, 300, 109, 60}, {10, 20, 30})
                                                : request({100, 73, 15, 200, 228, 35, 300, 109, 60}, {41, 42, 43});
    EXPECT_EQ(sent[0].toHex(), expected.toHex());
}

INSTANTIATE_TEST_SUITE_P(Sources, WriteToTorvel,
                         testing::Values(WriteCase{"ownOnNewFirmwareOem", true, 2.2, AuthRoles::OEM, true},
                                         WriteCase{"ownForSuperuser", true, 2.3, AuthRoles::VELKO_SUPERUSER, true},
                                         WriteCase{"ownForOemProduction", true, 2.2, AuthRoles::OEM_PRODUCTION, true},
                                         WriteCase{"unitsOnOldFirmware", true, 2.19, AuthRoles::OEM, false},
                                         WriteCase{"unitsForService", true, 2.2, AuthRoles::VELKO_SERVICE, false},
                                         WriteCase{"unitsWithoutFlag", false, 2.2, AuthRoles::OEM, false}),
                         [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.label); });

TEST(CustomizationProfileTest, WriteClampsTorqueAndFillsAMissingModeFromModerate)
{
    TorvelOnSimulatedUnit link{0.0};
    Torvel& unit = link.torvel();
    const int values[3][4] = {{1, 1, 1, 5}, {1, 1, 1, 6}, {1, 1, 1, 7}};
    report(unit.getRidingBehaviourData(), values);
    CustomizationProfile::Settings s;
    s.emplace(MODE::AUVEL, SupportSetting(100, 120, 15, 50, false));
    s.emplace(MODE::MERREN, SupportSetting(210, 250, 35, 50, false));
    s.at(MODE::AUVEL).setSupportFactor(20);   // torque below 37
    s.at(MODE::MERREN).setSupportFactor(500); // torque above 431
    CustomizationProfile(QStringLiteral("x"), std::move(s)).writeToTorvel(unit, AuthRoles::BASIC);
    const auto sent = link.takeFrames();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].toHex(), request({100, 37, 15, 210, 431, 35, 250, 109, 60}, {5, 6, 7}).toHex());
}

TEST(CustomizationProfileTest, WriteRefusesWhenTheUnitsReactivityWasNeverRead)
{
    TorvelOnSimulatedUnit link{0.0};
    Torvel& unit = link.torvel();
    EXPECT_THROW(profile("p", 100, 200, 300).writeToTorvel(unit, AuthRoles::BASIC), ProfileError);
    EXPECT_TRUE(link.takeFrames().empty());
    // With its own reactivity the profile needs nothing from the unit.
    unit.getStatus().setSoftwareVersion(2.2);
    profile("p", 100, 200, 300, true).writeToTorvel(unit, AuthRoles::OEM);
    EXPECT_EQ(link.takeFrames().size(), 1U);
}

TEST(CustomizationProfileTest, LegacyPresetOfTheUnitIsReplacedByTheCurrentOne)
{
    // What the unit updater does after moving from 2.11 to 2.20 firmware.
    TorvelOnSimulatedUnit link{0.0};
    Torvel& unit = link.torvel();
    const int legacyModerate[3][4] = {{100, 15, 73, 50}, {210, 35, 264, 50}, {250, 60, 145, 50}};
    report(unit.getRidingBehaviourData(), legacyModerate);
    EXPECT_TRUE(LegacyPresetMigration::run(unit));
    EXPECT_EQ(link.takeFrames().at(0).toHex(), request({100, 73, 15, 210, 228, 35, 250, 109, 60}, {50, 50, 50}).toHex());
}

TEST(CustomizationProfileTest, AUnitHoldingNoOlderPresetIsLeftAlone)
{
    TorvelOnSimulatedUnit link{0.0};
    Torvel& unit = link.torvel();
    const int own[3][4] = {{101, 15, 73, 50}, {210, 35, 264, 50}, {250, 60, 145, 50}};
    report(unit.getRidingBehaviourData(), own);
    EXPECT_FALSE(LegacyPresetMigration::run(unit));
    EXPECT_TRUE(link.takeFrames().empty());
}
