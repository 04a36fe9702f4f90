#include "quorra/FirmwareHistory.h"

#include "support/quorra/CapturingConsole.h"
#include "support/quorra/ReportingModule.h"

#include <gtest/gtest.h>

using gantrel::quorra::DeviceStatus;
using gantrel::quorra::FirmwareArticle;
using gantrel::quorra::FirmwareBundle;
using gantrel::quorra::FirmwareHistory;
using gantrel::quorra::FirmwareType;
using gantrel::quorra::ModuleType;
using gantrel::quorra::QuorraModule;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::ModuleReport;
using gantrel::test::quorra::reportingModule;

namespace {

// Packed versions as modules report them: motors and hubs major << 24 | minor << 16 | 0x8000,
// batteries and torque sensors major << 24 | minor << 16 | patch.
constexpr std::uint32_t build(std::uint32_t major, std::uint32_t minor)
{
    return major << 24 | minor << 16 | 0x8000;
}
constexpr std::uint32_t three(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return major << 24 | minor << 16 | patch;
}

ModuleReport app(ModuleType type, std::uint32_t firmware)
{
    return {type, firmware, DeviceStatus::NORMAL, false, true};
}
ModuleReport inBootloader(ModuleType type, std::uint32_t firmware, DeviceStatus status = DeviceStatus::IN_BOOTLOADER_MODE)
{
    return {type, firmware, status, true, true};
}
ModuleReport disconnected(ModuleType type, std::uint32_t firmware)
{
    return {type, firmware, DeviceStatus::NORMAL, false, false};
}

class FirmwareHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(std::make_shared<gantrel::test::quorra::CapturingConsole>(false));
    }
    void TearDown() override { gantrel::utility::OutputConsole::resetForTesting(); }

    QString guess(const std::vector<ModuleReport> &reports) const
    {
        std::vector<std::shared_ptr<gantrel::test::quorra::TestQuorraModule>> modules;
        std::vector<const QuorraModule *> view;
        for (const ModuleReport &r : reports) {
            modules.push_back(reportingModule(r, m_tool));
            view.push_back(modules.back().get());
        }
        return m_history.lockUpMatch(view);
    }

    static std::shared_ptr<const FirmwareBundle> onlineBundle(const QString &name, FirmwareArticle article,
                                                              std::int64_t version)
    {
        FirmwareBundle::ModuleFirmwareMap map;
        map.emplace(article.getModuleType(),
                    FirmwareBundle::ModuleFirmware(
                        article.getModuleType(),
                        {{article.getFirmwareType(), FirmwareBundle::FirmwareEntry(article, version, {}, {}, {})}}));
        return std::make_shared<const FirmwareBundle>(name, QDateTime::currentDateTime(), true, map);
    }

    std::shared_ptr<LoopbackCANif> m_tool = LoopbackCANif::createPair().first;
    FirmwareHistory m_history;
};

TEST_F(FirmwareHistoryTest, BuiltInTableRows)
{
    const auto &bundles = m_history.getBuiltInBundles();
    ASSERT_EQ(bundles.size(), 16u);
    QStringList names;
    for (const auto &b : bundles) {
        names << b->getName().value_or(QString());
        EXPECT_TRUE(b->isOnlyManifest());
    }
    EXPECT_EQ(names.join(u' '), QStringLiteral("017 016 015 014 013 012 010 009 008 007 006 005 004 003 002 001"));
    EXPECT_EQ(bundles[0]->getDate(), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
    EXPECT_EQ(bundles[15]->getDate(), QDateTime(QDate(2022, 6, 10), QTime(0, 0)));

    const FirmwareBundle &b012 = *bundles[5];
    const auto *motor = b012.getModuleFirmware(ModuleType::MOTOR_G4);
    ASSERT_NE(motor, nullptr);
    EXPECT_TRUE(motor->getAppEntry() && motor->getBlEntry() && motor->getBlUpdaterEntry());
    EXPECT_EQ(motor->getAppEntry()->getVersion(), build(2, 3));
    const auto *hub = b012.getModuleFirmware(ModuleType::HARTH_HUB);
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(hub->getAppEntry() && hub->getBlEntry() && !hub->getBlUpdaterEntry());
    EXPECT_EQ(hub->getBlEntry()->getVersion(), build(1, 7));
    for (ModuleType appOnly : {ModuleType::VESSA430_S, ModuleType::VESSA480_P, ModuleType::TORQUE_SENSOR}) {
        const auto *m = b012.getModuleFirmware(appOnly);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->getAppEntry() && !m->getBlEntry() && !m->getBlUpdaterEntry());
    }
    EXPECT_EQ(b012.getFirmware(ModuleType::VESSA480_P, FirmwareType::APP)->getVersion(), three(3, 5, 14));
    EXPECT_EQ(b012.getModuleFirmwares().size(), 7u);
    EXPECT_EQ(bundles[15]->getModuleFirmware(ModuleType::MOTOR_F4), nullptr);
    EXPECT_EQ(bundles[7]->getModuleFirmware(ModuleType::VESSA430_S), nullptr); // "009"
    EXPECT_EQ(bundles[7]->getFirmware(ModuleType::TORQUE_SENSOR, FirmwareType::APP)->getVersion(), three(2, 5, 0));
}

TEST_F(FirmwareHistoryTest, GuessesFromModuleVersions)
{
    const ModuleType G4 = ModuleType::MOTOR_G4, F4 = ModuleType::MOTOR_F4, HUB = ModuleType::HARTH_HUB,
                     P = ModuleType::VESSA480_P, S = ModuleType::VESSA430_S, TS = ModuleType::TORQUE_SENSOR;
    struct Case
    {
        const char *what;
        std::vector<ModuleReport> modules;
        const char *expected;
    };
    const Case cases[] = {
        {"bike of 017",
         {app(G4, build(2, 6)), app(HUB, build(2, 6)), app(P, three(4, 1, 1)), app(TS, three(2, 8, 0))},
         "017"},
        {"bike of 016",
         {app(G4, build(2, 5)), app(HUB, build(2, 5)), app(P, three(3, 5, 17)), app(TS, three(2, 8, 0))},
         "016"},
        {"bike of 015",
         {app(G4, build(2, 5)), app(HUB, build(2, 5)), app(P, three(3, 5, 14)), app(TS, three(2, 8, 0))},
         "015"},
        {"mixed bike",
         {app(G4, build(2, 6)), app(HUB, build(2, 6)), app(P, three(3, 5, 17)), app(TS, three(2, 8, 0))},
         "Mixed"},
        {"005 before 004", {app(G4, build(1, 6)), app(HUB, build(1, 6)), app(TS, three(2, 4, 0))}, "005"},
        {"nothing counts", {disconnected(G4, build(2, 6)), disconnected(HUB, build(2, 6))}, "Mixed"},
        {"app-only types outside their application",
         {inBootloader(S, three(0, 1, 38)), inBootloader(TS, three(2, 8, 0))},
         "Mixed"},
        {"empty bike", {}, "Mixed"},
        {"motor bootloader 0.9", {inBootloader(G4, build(0, 9))}, "017"},
        {"motor bootloader updater 0.9", {inBootloader(G4, build(0, 9), DeviceStatus::BL_UPDATER)}, "012"},
        {"motor bootloader updater 0.8", {inBootloader(G4, build(0, 8), DeviceStatus::BL_UPDATER)}, "005"},
        {"status alone decides the image kind", {{G4, build(0, 8), DeviceStatus::BL_UPDATER, false, true}}, "005"},
        {"gear sensor only", {app(ModuleType::GEAR_SENSOR, build(2, 6))}, "Mixed"},
        {"G4 of 002", {app(G4, build(1, 4)), app(HUB, build(1, 4))}, "002"},
        {"F4 never 002", {app(F4, build(1, 4)), app(HUB, build(1, 4))}, "Mixed"},
        {"bike of 009", {app(G4, build(2, 0)), app(HUB, build(1, 9)), app(TS, three(2, 5, 0))}, "009"},
        {"S battery in application fails 009",
         {app(G4, build(2, 0)), app(HUB, build(1, 9)), app(TS, three(2, 5, 0)), app(S, three(0, 1, 28))},
         "Mixed"},
        {"S battery in bootloader does not count",
         {app(G4, build(2, 0)), app(HUB, build(1, 9)), app(TS, three(2, 5, 0)), inBootloader(S, three(0, 1, 28))},
         "009"},
        {"disconnected module does not count", {app(G4, build(2, 6)), disconnected(ModuleType::GEAR_SENSOR, 1)}, "017"},
        {"TORQUE_SENSOR_1",
         {app(G4, build(2, 6)), app(HUB, build(2, 6)), app(ModuleType::TORQUE_SENSOR_1, three(2, 8, 0))},
         "Mixed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(guess(c.modules), QString::fromLatin1(c.expected)) << c.what;
}

TEST_F(FirmwareHistoryTest, OnlineBundlesAreSortedAndConsultedFirst)
{
    const auto online009 = onlineBundle(QStringLiteral("009"), FirmwareArticle::MOTOR_G4_APP, build(2, 6));
    const auto online017 = onlineBundle(QStringLiteral("017"), FirmwareArticle::MOTOR_G4_APP, build(3, 0));
    FirmwareHistory::BundleList list{online009, online017};
    m_history.updateOnlineBundles(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], online017); // sorted in place
    EXPECT_EQ(m_history.getOnlineBundles(), (FirmwareHistory::BundleList{online017, online009}));
    // The built-in "017" would match too; the online list goes first.
    EXPECT_EQ(guess({app(ModuleType::MOTOR_G4, build(2, 6))}), QStringLiteral("009"));
    EXPECT_EQ(guess({app(ModuleType::MOTOR_G4, build(3, 0))}), QStringLiteral("017"));

    FirmwareHistory::BundleList empty;
    m_history.updateOnlineBundles(empty);
    EXPECT_EQ(m_history.getOnlineBundles().size(), 2u);

    // A refresh replaces the list as a whole.
    FirmwareHistory::BundleList next{onlineBundle(QStringLiteral("018"), FirmwareArticle::MOTOR_G4_APP, build(3, 1))};
    m_history.updateOnlineBundles(next);
    EXPECT_EQ(m_history.getOnlineBundles(), next);
    EXPECT_EQ(guess({app(ModuleType::MOTOR_G4, build(2, 6))}), QStringLiteral("017"));
}

TEST_F(FirmwareHistoryTest, RowWithUnreadableDateOrVersion)
{
    const QDateTime before = QDateTime::currentDateTime();
    const FirmwareHistory::BundleHistory row(
        QStringLiteral("ab.cd.efgh"), QStringLiteral("099"),
        {{FirmwareArticle::MOTOR_G4_APP, QStringLiteral("2.6")}, {FirmwareArticle::TS_APP, QStringLiteral("x.y")}});
    const auto bundle = FirmwareHistory::createBundleFromBundleHistory(row);
    EXPECT_GE(bundle->getDate(), before);
    EXPECT_LE(bundle->getDate(), QDateTime::currentDateTime());
    EXPECT_EQ(bundle->getName(), QStringLiteral("099"));
    EXPECT_NE(bundle->getFirmware(ModuleType::MOTOR_G4, FirmwareType::APP), nullptr);
    EXPECT_EQ(bundle->getModuleFirmware(ModuleType::TORQUE_SENSOR), nullptr);

    const FirmwareHistory::BundleHistory unusable(QStringLiteral("01.01.2020"), QStringLiteral("098"),
                                                  {{FirmwareArticle::TS_APP, QStringLiteral("none")}});
    const auto empty = FirmwareHistory::createBundleFromBundleHistory(unusable);
    EXPECT_TRUE(empty->getModuleFirmwares().empty());
    EXPECT_EQ(empty->getDate(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
}

} // namespace
