// The bundle update window's rules without a window: module rows, source cards, the state
// display, result icons and the result overview.
#include "core/controllers/quorra/QorBundleCardRules.h"
#include "core/controllers/quorra/QorBundleRunRules.h"
#include "core/controllers/quorra/QorBundleSelectionRules.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/VersionUtil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using auth::AuthRoles;
using quorra::DeviceRole;
using quorra::ModuleState;
using quorra::ModuleType;
using Row = QorBundleSelectionRules::Row;
using Input = QorBundleSelectionRules::Input;
using View = QorBundleSelectionRules::View;

std::int64_t tp(const char* text)
{
    return static_cast<std::int64_t>(
        quorra::VersionUtil::constructVersion(ModuleType::VESSA430_S, QString::fromLatin1(text)));
}

// Row x module state x versions x role x interface -> what the row shows.
TEST(QorBundleSelectionRulesTest, RowsFollowStateVersionsRoleAndInterface)
{
    const ModuleState APP = ModuleState::APP_CONNECTED, BL = ModuleState::BL_CONNECTED, OFF = ModuleState::DISCONNECTED,
                      TEST = ModuleState::TEST_CONNECTED;
    struct Case
    {
        const char* name;
        Input in;
        View out;
    };
    const auto input = [](Row row, ModuleState state, std::int64_t running, std::optional<std::int64_t> entry,
                          bool customize) {
        Input in;
        in.row = row;
        in.state = state;
        in.runningVersionText = QStringLiteral("run");
        in.runningVersion = running;
        in.entry = entry.has_value();
        if (entry) {
            in.entryVersion = entry;
            in.entryVersionText = QStringLiteral("new");
        }
        in.canCustomize = customize;
        in.displayReachable = true;
        return in;
    };
    // View: current, bundle, check visible, enabled, selected, arrow, row visible.
    std::vector<Case> cases = {
        {"battery in its bootloader, older image",
         input(Row::BATTERY, BL, 9, 5, true),
         {"BL: run", "new", true, true, true, true, true}},
        {"battery running the bundle's version",
         input(Row::BATTERY, APP, 5, 5, true),
         {"run", "new", true, true, false, true, true}},
        {"battery running an older version",
         input(Row::BATTERY, APP, 4, 5, true),
         {"run", "new", true, true, true, true, true}},
        {"torque sensor in test firmware",
         input(Row::TS, TEST, 9, 5, true),
         {"BL: run", "new", true, true, true, true, true}},
        {"basic user sees the preselection only",
         input(Row::TS, APP, 4, 5, false),
         {"run", "new", true, false, true, true, true}},
        {"absent battery", input(Row::BATTERY, OFF, 4, 5, true), {"", "new", true, false, false, false, true}},
        {"no image for the battery",
         input(Row::BATTERY, APP, 4, std::nullopt, true),
         {"run", "", false, false, false, false, true}},
        {"no range extender", input(Row::RANGE_EXTENDER, OFF, 0, 5, true), {"", "new", false, false, false, false, false}},
        {"range extender present",
         input(Row::RANGE_EXTENDER, APP, 4, 5, true),
         {"run", "new", true, true, true, true, true}},
        {"range extender without image",
         input(Row::RANGE_EXTENDER, APP, 4, std::nullopt, true),
         {"run", "", false, false, false, false, false}},
        {"display with a newer image", input(Row::DISPLAY, APP, 4, 5, true), {"run", "new", true, true, true, true, true}},
        {"absent display keeps the box usable",
         input(Row::DISPLAY, OFF, 4, 5, true),
         {"", "new", true, true, false, false, true}},
    };
    {
        Input in = input(Row::DISPLAY, APP, 4, 5, true);
        in.displayReachable = false; // another adapter, serial bootloader not reachable
        cases.push_back({"display not reachable", in, {"run", "new", true, false, false, false, true}});
    }
    {
        Input in = input(Row::BATTERY, APP, 4, 5, true);
        in.edited = true; // the technician unticked it
        in.selected = false;
        cases.push_back({"edited row keeps its choice", in, {"run", "new", true, true, false, true, true}});
        in.state = OFF;
        in.selected = true;
        cases.push_back({"edited row of a module gone", in, {"", "new", true, false, false, false, true}});
    }
    {
        Input in = input(Row::MOTOR, OFF, 0, 0x02068000, true);
        in.canBeFlashed = false; // never sent a heart-beat
        cases.push_back({"motor without heart-beat", in, {"", "new", true, false, false, false, true}});
        in = input(Row::MOTOR, APP, 0x02058001, 0x02068000, true);
        in.canBeFlashed = in.canBeUpdated = true;
        cases.push_back({"motor with a newer application", in, {"run", "new", true, true, true, true, true}});
        in.canBeUpdated = false;
        cases.push_back({"motor up to date", in, {"run", "new", true, true, false, true, true}});
        in.state = BL;
        cases.push_back({"motor in its bootloader", in, {"BL: run", "new", true, true, true, true, true}});
        in.entryVersion.reset();
        in.entryVersionText.reset();
        cases.push_back(
            {"motor in its bootloader, bundle without application", in, {"BL: run", "", true, true, false, true, true}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const View v = QorBundleSelectionRules::rowView(c.in);
        EXPECT_EQ(v.currentText, c.out.currentText);
        EXPECT_EQ(v.bundleText, c.out.bundleText);
        EXPECT_EQ(v.checkVisible, c.out.checkVisible);
        EXPECT_EQ(v.checkEnabled, c.out.checkEnabled);
        EXPECT_EQ(v.selected, c.out.selected);
        EXPECT_EQ(v.arrowVisible, c.out.arrowVisible);
        EXPECT_EQ(v.rowVisible, c.out.rowVisible);
    }
}

TEST(QorBundleSelectionRulesTest, AssumedTypesColoursAndDowngrade)
{
    EXPECT_EQ(QorBundleSelectionRules::assumedType(Row::MOTOR, false), ModuleType::MOTOR_F4);
    EXPECT_EQ(QorBundleSelectionRules::assumedType(Row::MOTOR, true), ModuleType::MOTOR_G4);
    for (bool click : {false, true}) {
        EXPECT_EQ(QorBundleSelectionRules::assumedType(Row::DISPLAY, click), ModuleType::GLIMRA_HUB);
        EXPECT_EQ(QorBundleSelectionRules::assumedType(Row::BATTERY, click), ModuleType::VESSA430_S);
        EXPECT_EQ(QorBundleSelectionRules::assumedType(Row::TS, click), ModuleType::TORQUE_SENSOR);
        EXPECT_EQ(QorBundleSelectionRules::assumedType(Row::RANGE_EXTENDER, click), ModuleType::VESSA_RE_240_P);
    }
    // Unticking a newer image turns the version red, ticking it black; nothing newer: unchanged.
    EXPECT_EQ(QorBundleSelectionRules::leftOutNewer(false, 5, 4), std::optional<bool>(true));
    EXPECT_EQ(QorBundleSelectionRules::leftOutNewer(true, 5, 4), std::optional<bool>(false));
    EXPECT_EQ(QorBundleSelectionRules::leftOutNewer(false, 5, 5), std::nullopt);
    EXPECT_EQ(QorBundleSelectionRules::leftOutNewer(false, std::nullopt, 4), std::nullopt);
    // A ticked motor in its application, newer than the bundle's application, is downgraded.
    EXPECT_TRUE(QorBundleSelectionRules::motorDowngrade(true, ModuleState::APP_CONNECTED, 5, 6));
    EXPECT_FALSE(QorBundleSelectionRules::motorDowngrade(true, ModuleState::APP_CONNECTED, 5, 5));
    EXPECT_FALSE(QorBundleSelectionRules::motorDowngrade(false, ModuleState::APP_CONNECTED, 5, 6));
    EXPECT_FALSE(QorBundleSelectionRules::motorDowngrade(true, ModuleState::BL_CONNECTED, 5, 6));
    EXPECT_FALSE(QorBundleSelectionRules::motorDowngrade(true, ModuleState::APP_CONNECTED, std::nullopt, 6));
    EXPECT_TRUE(QorBundleSelectionRules::canCustomize(AuthRoles::VELKO_PRODUCTION));
    EXPECT_FALSE(QorBundleSelectionRules::canCustomize(AuthRoles::VELKO_SERVICE));
}

// A manifest bundle: index format version and the motor's application version.
quorra::FirmwareBundle manifest(double format, std::optional<const char*> motorApp)
{
    QJsonArray entries;
    if (motorApp) {
        const auto version = static_cast<qint64>(
            quorra::VersionUtil::constructVersion(ModuleType::MOTOR_G4, QString::fromLatin1(*motorApp)));
        entries.append(
            QJsonObject{{"file_name", "app.bin"}, {"sha1_hash", "00"}, {"fw-type", 212002}, {"version", version}});
    }
    return quorra::FirmwareBundle(
        QJsonObject{{"version", format}, {"content", QJsonObject{{"version", "017"}, {"entries", entries}}}},
        QStringLiteral("/b/x.bundle"));
}

// Bundle x role x source -> the card's message and whether it is offered.
TEST(QorBundleCardRulesTest, CardsFollowBundleRoleAndSource)
{
    using M = QorBundleCardRules::Message;
    const quorra::FirmwareBundle valid = manifest(1.0, "2.6"), invalid = manifest(1.0, std::nullopt),
                                 outOfRange = manifest(8.0, "2.6"), forbidden = manifest(1.0, "1.6");
    ASSERT_TRUE(valid.isValid());
    ASSERT_FALSE(invalid.isValid());
    ASSERT_TRUE(outOfRange.isNotCompatible());
    ASSERT_TRUE(forbidden.isForbidden() && forbidden.isValid());
    struct Case
    {
        const quorra::FirmwareBundle* bundle;
        AuthRoles role;
        M online;
        M local;
    };
    const Case cases[] = {
        {&valid, AuthRoles::BASIC, M::LAST_CHECKED, M::PATH},
        {&invalid, AuthRoles::VELKO_SERVICE, M::ONLINE_NOT_DOWNLOADED, M::LOCAL_NOT_VALID},
        {&outOfRange, AuthRoles::VELKO_SUPERUSER, M::ONLINE_NOT_COMPATIBLE, M::LOCAL_NOT_COMPATIBLE},
        {&forbidden, AuthRoles::DEALER, M::LAST_CHECKED, M::LOCAL_NOT_COMPATIBLE},
        {&forbidden, AuthRoles::BASIC, M::LAST_CHECKED, M::LOCAL_NOT_COMPATIBLE},
        {&forbidden, AuthRoles::VELKO_SERVICE, M::LAST_CHECKED, M::PATH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.online) << " " << int(c.role));
        const auto online = QorBundleCardRules::online(c.bundle);
        const auto local = QorBundleCardRules::local(*c.bundle, c.role);
        EXPECT_EQ(online.message, c.online);
        EXPECT_EQ(local.message, c.local);
        for (const auto& card : {online, local}) {
            const bool good = card.message == M::LAST_CHECKED || card.message == M::PATH;
            EXPECT_EQ(card.offered, good);
            EXPECT_EQ(card.versionShown, good);
            EXPECT_EQ(card.red, !good);
        }
    }
    // No bundle (a check is running): an empty line, nothing offered.
    EXPECT_EQ(QorBundleCardRules::online(nullptr), QorBundleCardRules::Card{});
}

// States -> dialog, stop row, module row and motor text.
TEST(QorBundleRunRulesTest, StatesChooseDialogStopRowAndModuleRow)
{
    using R = QorBundleRunRules;
    using S = R::State;
    using D = R::Dialog;
    using P = R::StopRow;
    using Mo = R::RowMode;
    using T = R::MotorText;
    struct Case
    {
        S state;
        R::StateAction action;
    };
    const std::optional<DeviceRole> none;
    const Case cases[] = {
        {S::IDLE, {true, false, D::NONE, P::UNCHANGED, none, Mo::NONE, T::NONE}},
        {S::START, {}},
        {S::DOWNLOADING_BUNDLE, {false, true, D::NONE, P::UNCHANGED, none, Mo::NONE, T::NONE}},
        {S::PERFORMING_PRE_DOWNGRADE_ACTIONS,
         {false, false, D::NONE, P::DISABLED, DeviceRole::MOTOR, Mo::WAITING, T::PRE_DOWNGRADE}},
        {S::PERFORMING_POST_DOWNGRADE_ACTIONS,
         {false, false, D::NONE, P::DISABLED, DeviceRole::MOTOR, Mo::WAITING, T::POST_DOWNGRADE}},
        {S::WAITING_BATTERY_DETECTION, {false, false, D::BATTERY_NEEDED, P::UNCHANGED, none, Mo::NONE, T::NONE}},
        {S::WAITING_BATTERY_SOC, {false, false, D::BATTERY_CHARGE, P::UNCHANGED, none, Mo::NONE, T::NONE}},
        {S::WAITING_FLASH_BL_CONFIRMATION, {false, false, D::BL_CONFIRM, P::UNCHANGED, none, Mo::NONE, T::NONE}},
        {S::WAITING_DISPLAY_BOOTLOADER, {false, false, D::NONE, P::BY_ROLE, DeviceRole::DISPLAY, Mo::WAITING, T::NONE}},
        {S::WAITING_MOTOR_BOOTLOADER,
         {false, false, D::NONE, P::BY_ROLE, DeviceRole::MOTOR, Mo::WAITING, T::WAITING_FOR_BOOTLOADER}},
        {S::WAITING_TS_BOOTLOADER, {false, false, D::NONE, P::BY_ROLE, DeviceRole::TS, Mo::WAITING, T::NONE}},
        {S::WAITING_RE_BOOTLOADER, {false, false, D::NONE, P::BY_ROLE, DeviceRole::RANGE_EXTENDER, Mo::WAITING, T::NONE}},
        {S::WAITING_BATTERY_BOOTLOADER, {false, false, D::NONE, P::BY_ROLE, DeviceRole::BATTERY, Mo::WAITING, T::NONE}},
        {S::FLASHING_DISPLAY_FIRMWARE, {false, false, D::NONE, P::DISABLED, DeviceRole::DISPLAY, Mo::FLASHING, T::NONE}},
        {S::FLASHING_MOTOR_FIRMWARE, {false, false, D::NONE, P::DISABLED, DeviceRole::MOTOR, Mo::FLASHING, T::NONE}},
        {S::FLASHING_TS_FIRMWARE, {false, false, D::NONE, P::DISABLED, DeviceRole::TS, Mo::FLASHING, T::NONE}},
        {S::FLASHING_RE_FIRMWARE, {false, false, D::NONE, P::DISABLED, DeviceRole::RANGE_EXTENDER, Mo::FLASHING, T::NONE}},
        {S::FLASHING_BATTERY_FIRMWARE, {false, false, D::NONE, P::DISABLED, DeviceRole::BATTERY, Mo::FLASHING, T::NONE}},
        {S::FINISHED_WITH_ERROR, {}},
        {S::FINISHED_SUCCESSFULLY, {}},
        {S::FINISHED, {}},
        {S::EXITED_BY_USER, {}},
    };
    EXPECT_EQ(std::size(cases), 22u);
    for (const Case& c : cases) {
        SCOPED_TRACE(process::FWUpdate::QorFWUpdater::toString(c.state).toStdString());
        EXPECT_TRUE(R::actionFor(c.state) == c.action);
    }
    for (AuthRoles role :
         {AuthRoles::BASIC, AuthRoles::DEALER, AuthRoles::OEM, AuthRoles::OEM_PRODUCTION, AuthRoles::VELKO_SERVICE})
        EXPECT_FALSE(R::stopByRole(role));
    EXPECT_TRUE(R::stopByRole(AuthRoles::VELKO_SUPERUSER));
    EXPECT_TRUE(R::stopByRole(AuthRoles::VELKO_PRODUCTION));
    EXPECT_EQ(R::motorText(T::PRE_DOWNGRADE, {}), QStringLiteral("Performing pre-downgrade actions please wait..."));
    EXPECT_EQ(
        R::chargeSentence(7),
        QStringLiteral("The connected battery has 7% of charge left, please recharge your battery and retry later."));
}

TEST(QorBundleRunRulesTest, ResultsGiveIcons)
{
    using Res = QorBundleRunRules::Result;
    struct Case
    {
        Res result;
        std::optional<bool> shown;
        const char* glyph;
        const char* colour;
    };
    const Case cases[] = {
        {Res::PENDING, true, "HOURGLASS_EMPTY_O", "#000000"},
        {Res::ONGOING, false, "RADIO_BUTTON_CHECKED", "#000000"},
        {Res::STOPPED, true, "ERROR", "#000000"},
        {Res::PASSED, true, "DONE_O", "#76B72A"},
        {Res::FAILED, true, "CANCEL", "#D32F2F"},
        {Res::NA, std::nullopt, "RADIO_BUTTON_UNCHECKED", "#000000"},
        {Res::SKIPPED, std::nullopt, "RADIO_BUTTON_UNCHECKED", "#000000"},
    };
    for (const Case& c : cases) {
        const auto icon = QorBundleRunRules::iconFor(c.result);
        EXPECT_EQ(icon.shown, c.shown);
        EXPECT_STREQ(icon.glyph, c.glyph);
        EXPECT_STREQ(icon.colour, c.colour);
    }
}

TEST(QorBundleRunRulesTest, OverviewRowsAndBatteryNotice)
{
    using Log = QorBundleRunRules::UpdateLog;
    using A = quorra::FirmwareArticle;
    // The motor's bootloader updater, bootloader and application, one write failing.
    const std::vector<Log> motor = {Log(A::MOTOR_G4_BL_UPDATER, 0x00090000, 0x00098000, true),
                                    Log(A::MOTOR_G4_BL, 0x00090000, 0x00098000, true),
                                    Log(A::MOTOR_G4_APP, std::nullopt, 0x02068000, false)};
    const auto rows = QorBundleRunRules::logRows(motor);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].component, QStringLiteral("Motor"));
    EXPECT_EQ(rows[1].component, QStringLiteral("Motor Bootloader"));
    EXPECT_EQ(rows[2].component, QStringLiteral("Motor"));
    EXPECT_EQ(rows[2].fromVersion, QStringLiteral("???"));
    EXPECT_EQ(rows[2].toVersion, motor[2].getToText());
    EXPECT_TRUE(rows[1].succeeded);
    EXPECT_FALSE(rows[2].succeeded);
    EXPECT_EQ(QorBundleRunRules::logRows({Log(A::TS_APP, 1, 2, true)})[0].component, QStringLiteral("Torque Sensor"));

    EXPECT_EQ(QorBundleRunRules::batterySOCCalibrationVersion(), tp("0.1.28"));
    struct Notice
    {
        std::vector<Log> records;
        bool shown;
    };
    const Notice notices[] = {
        {{Log(A::VESSA430_S_APP, tp("0.1.27"), tp("0.1.28"), true)}, true},
        {{Log(A::VESSA430_S_APP, tp("0.1.27"), tp("0.1.28"), true), Log(A::TS_APP, 1, 2, true)}, true},
        {{Log(A::VESSA430_S_APP, tp("0.1.28"), tp("0.1.29"), true)}, false},
        {{Log(A::VESSA430_S_APP, std::nullopt, tp("0.1.28"), true)}, false},
        {{Log(A::VESSA480_C_APP, tp("0.1.27"), tp("0.1.28"), true)}, false},
        {{}, false},
    };
    for (const Notice& n : notices)
        EXPECT_EQ(QorBundleRunRules::batteryNotice(n.records), n.shown);

    using PE = process::ProcessError;
    const std::vector<PE> errors = {PE(5, process::ProcessCode::NA, 1, PE::ErrorLevel::WARNING, QStringLiteral("careful")),
                                    PE(7, process::ProcessCode::NA, 1, PE::ErrorLevel::SEVERE, QStringLiteral("broken")),
                                    PE(8, process::ProcessCode::NA, 1, PE::ErrorLevel::ERROR, QString())};
    const auto errorRows = QorBundleRunRules::errorRows(errors);
    ASSERT_EQ(errorRows.size(), 3u);
    EXPECT_EQ(errorRows[0], (QorBundleRunRules::ErrorRow{errors[0].getGlobalCode(), "Warning", "careful"}));
    EXPECT_EQ(errorRows[1], (QorBundleRunRules::ErrorRow{errors[1].getGlobalCode(), "Error", "broken"}));
    EXPECT_EQ(errorRows[2].level, QStringLiteral("Error"));
    EXPECT_EQ(errorRows[2].description, QStringLiteral("null"));
}

} // namespace
} // namespace gantrel::core::controllers
