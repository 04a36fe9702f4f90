#include "core/process/quorra/motorflashfix/FlashFixLegalization.h"
#include "core/process/quorra/motorflashfix/QorMotorFlashFixError.h"

#include <gtest/gtest.h>

using namespace gantrel::core::process::motorflashfix;
using L = FlashFixLegalization;

TEST(FlashFixLegalizationTest, SpeedRules)
{
    struct Case
    {
        const char* name;
        bool inside;
        std::optional<std::pair<double, double>> saved;
        std::optional<double> initialOem, initial;
        L::Speeds expected;
    };
    const Case cases[] = {
        {"inside the window: disabled whatever is saved", true, std::pair{32.0, 28.0}, 25.0, 25.0, {0.0, 0.0}},
        {"saved 32/40, initial 0: user falls back to 32", false, std::pair{32.0, 40.0}, 45.0, 0.0, {32.0, 32.0}},
        {"saved 32/40, initial 28: the smaller", false, std::pair{32.0, 40.0}, 45.0, 28.0, {32.0, 28.0}},
        {"saved 32/40, initial 36: capped at 32", false, std::pair{32.0, 40.0}, 45.0, 36.0, {32.0, 32.0}},
        {"saved pair kept", false, std::pair{32.0, 30.0}, 25.0, 25.0, {32.0, 30.0}},
        {"no pair, initial 0/0", false, std::nullopt, 0.0, 0.0, {25.0, 25.0}},
        {"no pair, nothing read", false, std::nullopt, std::nullopt, std::nullopt, {25.0, 25.0}},
        {"no pair, initial values", false, std::nullopt, 45.0, 30.0, {45.0, 30.0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L::speeds(c.inside, c.saved, c.initialOem, c.initial), c.expected) << c.name;
}

TEST(FlashFixLegalizationTest, WheelRules)
{
    struct Case
    {
        std::optional<std::int32_t> user, oem;
        bool erased;
        L::Wheels expected;
    };
    const Case cases[] = {
        {2200, 2338, false, {2496, 2496}},
        {2200, 2000, false, {2496, 2496}},
        {2000, 2300, false, {2300, 2300}},
        {2200, 2300, false, {2200, 2300}},
        {2200, 2300, true, {2496, 2496}},
        {std::nullopt, std::nullopt, true, {2496, 2496}},
        {2200, std::nullopt, false, {2200, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L::wheels(c.user, c.oem, c.erased), c.expected)
            << c.user.value_or(-1) << '/' << c.oem.value_or(-1) << (c.erased ? " erased" : "");
}

TEST(QorMotorFlashFixErrorTest, CodesCategoriesAndTextForms)
{
    ASSERT_EQ(QorMotorFlashFixError::table().size(), 11u);
    for (const auto& row : QorMotorFlashFixError::table())
        EXPECT_EQ(row.category, row.errorNumber);
    using E = QorMotorFlashFixError::E;
    EXPECT_EQ(QorMotorFlashFixError(E::DB_NOT_READABLE).getGlobalCode(), "273010");
    EXPECT_EQ(QorMotorFlashFixError(E::EXIT_BY_USER).getGlobalCode(), "273000");
    EXPECT_EQ(QorMotorFlashFixError(E::DB_NOT_READABLE).toString(), "Error 273010: DB could not be read: ");
    EXPECT_EQ(QorMotorFlashFixError(E::FLASHING_FIX_FW_FAILED, {"x", "y"}).toString(),
              "Error 273007: Flashing the fix firmware failed: -x, -y, ");
}
