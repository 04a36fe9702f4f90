#include "core/process/quorra/FWUpdate/QorFlashPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gantrel::core::process::FWUpdate {
namespace {

using quorra::DeviceRole;
using Image = QorFlashPlan::Image;
using Input = QorFlashPlan::Input;
using Kind = QorFlashPlan::Kind;
using Step = QorFlashPlan::Step;

// Sizes chosen so that the shares are easy to read: updater 0.1, bootloader 0.3, application 0.6.
constexpr Image BLU{5, 100};
constexpr Image BL{7, 300};
constexpr Image APP{9, 600};

constexpr Step S(Kind kind)
{
    return Step{kind};
}

constexpr Step W(Kind kind, double offset, double weight, bool last = true, bool commitCheck = false)
{
    return Step{kind, offset, weight, last, commitCheck};
}

const char* name(Kind kind)
{
    switch (kind) {
    case Kind::LEAVE:
        return "LEAVE";
    case Kind::REFUSE_NO_FIRMWARE:
        return "REFUSE_NO_FIRMWARE";
    case Kind::REFUSE_UNKNOWN_TYPE:
        return "REFUSE_UNKNOWN_TYPE";
    case Kind::SKIP:
        return "SKIP";
    case Kind::START_UPDATER:
        return "START_UPDATER";
    case Kind::AWAIT_UPDATER:
        return "AWAIT_UPDATER";
    case Kind::TEST_BOOTLOADER:
        return "TEST_BOOTLOADER";
    case Kind::READ_BOOTLOADER:
        return "READ_BOOTLOADER";
    case Kind::ONGOING:
        return "ONGOING";
    case Kind::CONFIRM:
        return "CONFIRM";
    case Kind::WRITE_UPDATER:
        return "WRITE_UPDATER";
    case Kind::WRITE_BOOTLOADER:
        return "WRITE_BOOTLOADER";
    case Kind::WRITE_APP:
        return "WRITE_APP";
    case Kind::AWAIT_RETURN:
        return "AWAIT_RETURN";
    case Kind::RESTART_APPLICATION:
        return "RESTART_APPLICATION";
    case Kind::PASS:
        return "PASS";
    }
    return "?";
}

std::string kinds(const std::vector<Step>& steps)
{
    std::string text;
    for (const Step& step : steps)
        text += std::string(text.empty() ? "" : " ") + name(step.kind);
    return text;
}

struct Row
{
    const char* situation;
    Input in;
    std::vector<Step> expected;
};

TEST(QorFlashPlanTest, EachSituationGivesItsSteps)
{
    const auto M = DeviceRole::MOTOR;
    const auto B = DeviceRole::BATTERY;
    const auto D = DeviceRole::DISPLAY;
    const Row rows[] = {
        // ---- motor ----
        {"motor: no firmware for its type, automatic run", {.role = M, .automatic = true}, {S(Kind::LEAVE)}},
        {"motor: no firmware for its type, chosen", {.role = M}, {S(Kind::REFUSE_NO_FIRMWARE)}},
        {"motor: bootloader alone, updater not running, asked first",
         {.role = M, .askBeforeBootloaderWrite = true, .hasFirmware = true, .bootloader = BL},
         {S(Kind::START_UPDATER), S(Kind::ONGOING), S(Kind::CONFIRM), W(Kind::WRITE_BOOTLOADER, 0, 1), S(Kind::PASS)}},
        {"motor: bootloader alone, updater running, question already answered",
         {.role = M,
          .askBeforeBootloaderWrite = true,
          .confirmationAsked = true,
          .hasFirmware = true,
          .bootloader = BL,
          .inUpdater = true},
         {S(Kind::ONGOING), W(Kind::WRITE_BOOTLOADER, 0, 1), S(Kind::PASS)}},
        {"motor: updater alone (never asked)",
         {.role = M, .askBeforeBootloaderWrite = true, .hasFirmware = true, .updater = BLU},
         {S(Kind::ONGOING), W(Kind::WRITE_UPDATER, 0, 1), S(Kind::PASS)}},
        {"motor: automatic run, nothing newer for the running motor",
         {.role = M, .automatic = true, .hasFirmware = true, .app = APP, .appConnected = true, .firmwareVersion = 9},
         {S(Kind::LEAVE)}},
        {"motor: automatic run, newer application",
         {.role = M, .automatic = true, .hasFirmware = true, .app = APP, .appConnected = true, .canBeUpdated = true},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"motor: automatic run, motor outside its application",
         {.role = M, .automatic = true, .hasFirmware = true, .app = APP},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"motor: automatic run, outside its application and no application in the bundle",
         {.role = M, .automatic = true, .hasFirmware = true, .updater = BLU, .bootloader = BL},
         {S(Kind::LEAVE)}},
        {"motor: chosen, application over the running one",
         {.role = M, .hasFirmware = true, .app = APP, .appConnected = true, .firmwareVersion = 9},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"motor: updater running, application alone",
         {.role = M, .hasFirmware = true, .app = APP, .inUpdater = true},
         {S(Kind::TEST_BOOTLOADER), S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"motor: updater running, bootloader and application without the updater",
         {.role = M, .hasFirmware = true, .bootloader = BL, .app = APP, .inUpdater = true},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"motor: all three images, bootloader not yet read",
         {.role = M, .hasFirmware = true, .updater = BLU, .bootloader = BL, .app = APP, .inUpdater = true},
         {S(Kind::READ_BOOTLOADER)}},
        {"motor: all three, older bootloader, asked first",
         {.role = M,
          .askBeforeBootloaderWrite = true,
          .hasFirmware = true,
          .updater = BLU,
          .bootloader = BL,
          .app = APP,
          .bootloaderRead = true,
          .bootloaderVersion = 6},
         {S(Kind::ONGOING), S(Kind::CONFIRM), W(Kind::WRITE_UPDATER, 0, 0.1, false),
          W(Kind::WRITE_BOOTLOADER, 0.1, 0.3, false, true), W(Kind::WRITE_APP, 0.4, 0.6), S(Kind::PASS)}},
        {"motor: all three, older bootloader, question already answered (commit still checked)",
         {.role = M,
          .askBeforeBootloaderWrite = true,
          .confirmationAsked = true,
          .hasFirmware = true,
          .updater = BLU,
          .bootloader = BL,
          .app = APP,
          .bootloaderRead = true,
          .bootloaderVersion = 6},
         {S(Kind::ONGOING), W(Kind::WRITE_UPDATER, 0, 0.1, false), W(Kind::WRITE_BOOTLOADER, 0.1, 0.3, false, true),
          W(Kind::WRITE_APP, 0.4, 0.6), S(Kind::PASS)}},
        {"motor: all three, older bootloader, no question",
         {.role = M,
          .hasFirmware = true,
          .updater = BLU,
          .bootloader = BL,
          .app = APP,
          .bootloaderRead = true,
          .bootloaderVersion = 6},
         {S(Kind::ONGOING), W(Kind::WRITE_UPDATER, 0, 0.1, false), W(Kind::WRITE_BOOTLOADER, 0.1, 0.3, false),
          W(Kind::WRITE_APP, 0.4, 0.6), S(Kind::PASS)}},
        {"motor: all three, bootloader at the bundle's version",
         {.role = M,
          .askBeforeBootloaderWrite = true,
          .hasFirmware = true,
          .updater = BLU,
          .bootloader = BL,
          .app = APP,
          .bootloaderRead = true,
          .bootloaderVersion = 7},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"motor: updater and bootloader without an application",
         {.role = M, .hasFirmware = true, .updater = BLU, .bootloader = BL, .inUpdater = true},
         {S(Kind::SKIP)}},
        {"motor: firmware without images, updater running",
         {.role = M, .hasFirmware = true, .inUpdater = true},
         {S(Kind::TEST_BOOTLOADER), S(Kind::SKIP)}},

        // ---- battery, range extender, torque sensor: one choice ----
        {"battery: no firmware for its type, automatic run", {.role = B, .automatic = true}, {S(Kind::LEAVE)}},
        {"battery: no firmware for its type, chosen", {.role = B}, {S(Kind::REFUSE_NO_FIRMWARE)}},
        {"battery: bootloader alone, updater running",
         {.role = B, .hasFirmware = true, .bootloader = BL, .inUpdater = true},
         {S(Kind::SKIP)}},
        {"battery: bootloader alone, updater not running",
         {.role = B, .hasFirmware = true, .bootloader = BL},
         {S(Kind::AWAIT_UPDATER), S(Kind::SKIP)}},
        {"battery: updater alone", {.role = B, .hasFirmware = true, .updater = BLU}, {S(Kind::SKIP)}},
        {"battery: automatic run, application not newer",
         {.role = B, .automatic = true, .hasFirmware = true, .app = APP, .appConnected = true, .firmwareVersion = 9},
         {S(Kind::LEAVE)}},
        {"battery: automatic run, newer application",
         {.role = B, .automatic = true, .hasFirmware = true, .app = APP, .appConnected = true, .firmwareVersion = 8},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"battery: automatic run, same version but outside its application",
         {.role = B, .automatic = true, .hasFirmware = true, .app = APP, .firmwareVersion = 9},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"battery: updater running, application alone",
         {.role = B, .hasFirmware = true, .app = APP, .inUpdater = true},
         {S(Kind::TEST_BOOTLOADER), S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"battery: all three images, bootloader not yet read",
         {.role = B, .hasFirmware = true, .updater = BLU, .bootloader = BL, .app = APP},
         {S(Kind::READ_BOOTLOADER)}},
        {"battery: all three, older bootloader (only its share of the progress)",
         {.role = B,
          .hasFirmware = true,
          .updater = BLU,
          .bootloader = BL,
          .app = APP,
          .bootloaderRead = true,
          .bootloaderVersion = 6},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 0.6), S(Kind::PASS)}},
        {"battery: all three, bootloader at the bundle's version",
         {.role = B,
          .hasFirmware = true,
          .updater = BLU,
          .bootloader = BL,
          .app = APP,
          .bootloaderRead = true,
          .bootloaderVersion = 7},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS)}},
        {"battery: updater and bootloader without an application",
         {.role = B, .hasFirmware = true, .updater = BLU, .bootloader = BL, .inUpdater = true},
         {S(Kind::SKIP)}},
        {"battery: firmware without images, updater running",
         {.role = B, .hasFirmware = true, .inUpdater = true},
         {S(Kind::TEST_BOOTLOADER), S(Kind::SKIP)}},
        {"torque sensor: bootloader alone, updater not running",
         {.role = DeviceRole::TS, .hasFirmware = true, .bootloader = BL},
         {S(Kind::AWAIT_UPDATER), S(Kind::SKIP)}},
        {"range extender: all three, older bootloader",
         {.role = DeviceRole::RANGE_EXTENDER,
          .hasFirmware = true,
          .updater = BLU,
          .bootloader = BL,
          .app = APP,
          .bootloaderRead = true,
          .bootloaderVersion = 6},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 0.6), S(Kind::PASS)}},

        // ---- display ----
        {"display: type not reported, even in an automatic run",
         {.role = D, .automatic = true, .typeKnown = false, .hasFirmware = true, .app = APP},
         {S(Kind::REFUSE_UNKNOWN_TYPE)}},
        {"display: no firmware for its type, automatic run", {.role = D, .automatic = true}, {S(Kind::LEAVE)}},
        {"display: no firmware for its type, chosen", {.role = D}, {S(Kind::REFUSE_NO_FIRMWARE)}},
        {"display: automatic run, application not newer",
         {.role = D, .automatic = true, .hasFirmware = true, .app = APP, .appConnected = true, .firmwareVersion = 9},
         {S(Kind::LEAVE)}},
        {"display: chosen, application not newer: into the bootloader to read it",
         {.role = D, .hasFirmware = true, .bootloader = BL, .app = APP, .appConnected = true, .firmwareVersion = 9},
         {S(Kind::ONGOING), S(Kind::READ_BOOTLOADER)}},
        {"display: older bootloader and application",
         {.role = D, .hasFirmware = true, .bootloader = BL, .app = APP, .bootloaderRead = true, .bootloaderVersion = 6},
         {S(Kind::ONGOING), W(Kind::WRITE_BOOTLOADER, 0, 1.0 / 3, false), S(Kind::AWAIT_RETURN),
          W(Kind::WRITE_APP, 1.0 / 3, 2.0 / 3), S(Kind::PASS), S(Kind::AWAIT_RETURN)}},
        {"display: older bootloader alone",
         {.role = D, .hasFirmware = true, .bootloader = BL, .bootloaderRead = true, .bootloaderVersion = 6},
         {S(Kind::ONGOING), W(Kind::WRITE_BOOTLOADER, 0, 1), S(Kind::AWAIT_RETURN), S(Kind::PASS)}},
        {"display: bootloader reports 0",
         {.role = D, .hasFirmware = true, .bootloader = BL, .app = APP, .bootloaderRead = true, .bootloaderVersion = 0},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS), S(Kind::AWAIT_RETURN)}},
        {"display: bootloader reports no version",
         {.role = D, .hasFirmware = true, .bootloader = BL, .app = APP, .bootloaderRead = true},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS), S(Kind::AWAIT_RETURN)}},
        {"display: bootloader at the bundle's version",
         {.role = D, .hasFirmware = true, .bootloader = BL, .app = APP, .bootloaderRead = true, .bootloaderVersion = 7},
         {S(Kind::ONGOING), W(Kind::WRITE_APP, 0, 1), S(Kind::PASS), S(Kind::AWAIT_RETURN)}},
        {"display: nothing to write once in its bootloader",
         {.role = D, .hasFirmware = true, .bootloader = BL, .bootloaderRead = true, .bootloaderVersion = 7},
         {S(Kind::SKIP), S(Kind::RESTART_APPLICATION)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        const std::vector<Step> steps = QorFlashPlan::steps(row.in);
        ASSERT_EQ(kinds(steps), kinds(row.expected));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(name(steps[i].kind));
            EXPECT_DOUBLE_EQ(steps[i].offset, row.expected[i].offset);
            EXPECT_DOUBLE_EQ(steps[i].weight, row.expected[i].weight);
            EXPECT_EQ(steps[i].last, row.expected[i].last);
            EXPECT_EQ(steps[i].commitCheck, row.expected[i].commitCheck);
        }
    }
}

} // namespace
} // namespace gantrel::core::process::FWUpdate
