// The battery's value tables: error flags with severities and global codes, the flags of
// status byte 0, cell types and op modes.
#include "quorra/battery/BatteryCellType.h"
#include "quorra/battery/BatteryErrorFlags.h"
#include "quorra/battery/BatteryOpMode.h"
#include "quorra/battery/BatteryStatusFlags0.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace gantrel::quorra;
using namespace gantrel::quorra::battery;
using F = BatteryErrorFlags;

std::vector<F> flagsOf(const BatteryErrorMap &map)
{
    std::vector<F> out;
    for (const auto &[code, flag] : map)
        out.push_back(flag);
    return out;
}

TEST(BatteryFlagsTest, ErrorFlagTableMatchesItsIdsAndSeverities)
{
    const auto table = BatteryErrorFlagTable::table();
    ASSERT_EQ(table.size(), 24u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(table[i].value()), i);
        EXPECT_EQ(table[i].getId(), static_cast<int>(i + 1));
        EXPECT_EQ(table[i].getBit(), static_cast<int>(i + 1));
    }
    struct Row
    {
        F flag;
        const char *name;
        EventSeverity severity;
    };
    for (const Row &r :
         {Row{F::LOWACCUVOLTAGE, "LOWACCUVOLTAGE", EventSeverity::ERROR},
          Row{F::CHARGECELLLOWTEMP, "CHARGECELLLOWTEMP", EventSeverity::WARNING},
          Row{F::BOARDHIGHTEMP, "BOARDHIGHTEMP", EventSeverity::WARNING},
          Row{F::HUMIDITY, "HUMIDITY", EventSeverity::WARNING}, Row{F::BQ76940, "BQ76940", EventSeverity::ERROR},
          Row{F::LOCKED, "LOCKED", EventSeverity::INFO}}) {
        EXPECT_EQ(toString(r.flag), QString::fromLatin1(r.name));
        EXPECT_EQ(BatteryErrorFlagTable::getSeverity(r.flag), r.severity) << r.name;
    }
    int info = 0;
    for (const auto &row : table)
        info += row.getSeverity() == EventSeverity::INFO ? 1 : 0;
    EXPECT_EQ(info, 1);
    EXPECT_EQ(BatteryErrorFlagTable::of(0), std::nullopt);
    EXPECT_EQ(BatteryErrorFlagTable::of(25), std::nullopt);
    EXPECT_EQ(BatteryErrorFlagTable::of(24), F::LOCKED);
    EXPECT_EQ(BatteryErrorFlagTable::of(1), F::LOWACCUVOLTAGE);
}

TEST(BatteryFlagsTest, GlobalCodesNameTheModuleType)
{
    EXPECT_EQ(BatteryErrorFlagTable::getGlobalCode(F::HUMIDITY, ModuleType::VESSA430_S), QStringLiteral("601218"));
    EXPECT_EQ(BatteryErrorFlagTable::getGlobalCode(F::HUMIDITY, std::nullopt), QStringLiteral("699218"));
    EXPECT_EQ(BatteryErrorFlagTable::getGlobalCode(F::LOCKED, ModuleType::NA), QStringLiteral("699224"));
    EXPECT_EQ(BatteryErrorFlagTable::getGlobalCode(F::LOWACCUVOLTAGE, ModuleType::VESSA480_P), QStringLiteral("614201"));
}

TEST(BatteryFlagsTest, ErrorWordDecodesInIdOrder)
{
    struct Case
    {
        const char *name;
        std::array<std::uint8_t, 4> word;
        std::optional<ModuleType> type;
        std::vector<QString> codes;
    };
    const std::vector<Case> cases{
        {"bit 0", {0x01, 0, 0, 0}, ModuleType::VESSA430_S, {QStringLiteral("601201")}},
        {"bits 0 and 23", {0x01, 0, 0x80, 0}, ModuleType::VESSA430_S, {QStringLiteral("601201"), QStringLiteral("601224")}},
        {"only byte 7", {0, 0, 0, 0xFF}, ModuleType::VESSA430_S, {}},
        {"no type", {0x00, 0x00, 0x02, 0x00}, std::nullopt, {QStringLiteral("699218")}},
        {"type NA", {0x00, 0x00, 0x02, 0x00}, ModuleType::NA, {QStringLiteral("699218")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BatteryErrorMap map = BatteryErrorFlagTable::parseFlags(c.word, c.type);
        std::vector<QString> codes;
        for (const auto &[code, flag] : map)
            codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
    }
    const std::array<std::uint8_t, 4> all{0xFF, 0xFF, 0xFF, 0xFF};
    const auto every = flagsOf(BatteryErrorFlagTable::parseFlags(all, ModuleType::VESSA430_S));
    ASSERT_EQ(every.size(), 24u);
    for (std::size_t i = 0; i < every.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(every[i]), i);
    EXPECT_TRUE(BatteryErrorFlagTable::parseFlags({}, ModuleType::VESSA430_S).empty());
    EXPECT_EQ(
        toString(BatteryErrorFlagTable::parseFlags(std::array<std::uint8_t, 3>{0x01, 0, 0x80}, ModuleType::VESSA430_S)),
        QStringLiteral("{601201=LOWACCUVOLTAGE, 601224=LOCKED}"));
}

TEST(BatteryFlagsTest, StatusByteZeroKeepsFlagsWhoseMaskIsSet)
{
    using S = BatteryStatusFlags0;
    EXPECT_TRUE(BatteryStatusFlags0Table::parseFlags(0x84).empty());
    EXPECT_EQ(BatteryStatusFlags0Table::parseFlags(0x03), (std::vector<S>{S::DISCHARGE_MOSFET_ON, S::CHARGE_MOSFET_ON}));
    EXPECT_EQ(BatteryStatusFlags0Table::parseFlags(0xFF),
              (std::vector<S>{S::DISCHARGE_MOSFET_ON, S::CHARGE_MOSFET_ON, S::CHARGER_DETECTED, S::STOP_DISCHARGE_ALERT,
                              S::STOP_CHARGE_ALERT, S::PERM_FAIL_ALERT}));
    EXPECT_EQ(BatteryStatusFlags0Table::getId(S::CHARGER_DETECTED), 0x08);
    EXPECT_EQ(toString(BatteryStatusFlags0Table::parseFlags(0x48)),
              QStringLiteral("[CHARGER_DETECTED, PERM_FAIL_ALERT]"));
}

TEST(BatteryFlagsTest, CellTypesAndOpModesFallBackToNA)
{
    using C = BatteryCellType;
    struct Cell
    {
        int code;
        C type;
        const char *text;
    };
    for (const Cell &c :
         {Cell{'B', C::BAK, "BAK Zelle"}, Cell{'L', C::LG, "LG Zelle"}, Cell{'P', C::PANASONIC, "Panasonic Zelle"},
          Cell{'S', C::SAMSUNG, "Samsung Zelle"}, Cell{' ', C::NA, "NA"}, Cell{'X', C::NA, "NA"}}) {
        EXPECT_EQ(BatteryCellTypes::valueOf(c.code), c.type) << c.code;
        EXPECT_EQ(toString(BatteryCellTypes::valueOf(c.code)), QString::fromLatin1(c.text));
    }
    using M = BatteryOpMode;
    struct Mode
    {
        int code;
        M mode;
    };
    for (const Mode &m : {Mode{0, M::DEEP_SLEEP}, Mode{6, M::CHARGE}, Mode{9, M::MANUFACTURER}, Mode{10, M::NA},
                          Mode{11, M::NA}, Mode{255, M::NA}, Mode{-1, M::NA}})
        EXPECT_EQ(BatteryOpModes::valueOf(m.code), m.mode) << m.code;
    EXPECT_EQ(toString(M::PRE_DISCHARGE), QStringLiteral("PRE_DISCHARGE"));
}

} // namespace
