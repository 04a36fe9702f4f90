#include "core/process/ProcessCode.h"
#include "core/process/ProcessError.h"

#include <gtest/gtest.h>

#include <set>

using namespace gantrel::core::process;
using Level = ProcessError::ErrorLevel;

TEST(ProcessCodeTest, TableHoldsThirtySixDistinctCodesFoundByCode)
{
    ASSERT_EQ(ProcessCodeTable.size(), 36u);
    std::set<std::int32_t> codes;
    for (std::size_t i = 0; i < ProcessCodeTable.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(ProcessCodeTable[i].value), i) << "row order";
        codes.insert(ProcessCodeTable[i].code);
        EXPECT_EQ(ProcessCodes::of(ProcessCodeTable[i].code), ProcessCodeTable[i].value);
    }
    EXPECT_EQ(codes.size(), 36u);

    EXPECT_EQ(ProcessCodes::of(310), ProcessCode::QOR_FIRMWARE_UPDATE);
    EXPECT_EQ(ProcessCodes::of(311), ProcessCode::KOVANTA_FIRMWARE_UPDATE);
    EXPECT_EQ(ProcessCodes::of(0), ProcessCode::NA);
    EXPECT_EQ(ProcessCodes::of(999), std::nullopt);
    EXPECT_EQ(ProcessCodes::code(ProcessCode::QOR_DRIVE_UNIT_EOL), 180);
    EXPECT_EQ(ProcessCodes::code(ProcessCode::KOVANTA_PRE_CHECK_TWO), 337);
    EXPECT_EQ(ProcessCodes::name(ProcessCode::BRE_TORQUE_CALIBRATION), "BRE_TORQUE_CALIBRATION");
}

TEST(ProcessErrorTest, GlobalCodeJoinsCodeAndPaddedNumber)
{
    struct Case
    {
        std::int32_t number;
        std::int32_t code;
        const char* global;
    };
    const Case cases[] = {
        {5, 310, "310005"}, {0, 0, "000000"},       {1, 0, "000001"},    {12, 273, "273012"},
        {5, 10, "100005"},  {1234, 310, "3101234"}, {-5, 310, "310-05"}, {999999, 0, "0999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessError::generateGlobalCode(c.number, c.code), c.global) << c.number << "," << c.code;

    EXPECT_EQ(ProcessError(7, ProcessCode::QOR_MOTOR_FLASH_FIX, 2, Level::ERROR, "x").getGlobalCode(), "273007");
}

TEST(ProcessErrorTest, TextFormNamesLevelCodeMessageAndDetailsOnce)
{
    const ProcessError warning(5, ProcessCode::QOR_FIRMWARE_UPDATE, -1, Level::WARNING, "Battery low");
    EXPECT_EQ(warning.toString(), "Warning 310005: Battery low");
    EXPECT_FALSE(warning.failsStep());

    ProcessError error(5, ProcessCode::QOR_FIRMWARE_UPDATE, -1, Level::ERROR, "Flash failed", {"abc", "abc"});
    EXPECT_EQ(error.toString(), "Error 310005: Flash failed\nabc");
    error.addToDetails({"abc", "def"});
    EXPECT_EQ(error.getDetails().size(), 2u);
    EXPECT_EQ(error.toString(), "Error 310005: Flash failed\nabc\ndef");

    EXPECT_TRUE(ProcessError(1, ProcessCode::NA, -1, Level::SEVERE, "s").toString().startsWith("Error "));
    EXPECT_EQ(ProcessError(1, ProcessCode::NA, -1, Level::ERROR, QString()).toString(), "Error 000001: null");
}

TEST(ProcessErrorTest, SharedErrorsAreStoppedByUserAndUnknown)
{
    const ProcessError& stopped = ProcessError::STOPPED_BY_USER();
    EXPECT_EQ(stopped.getErrorNumber(), 0);
    EXPECT_EQ(stopped.getGlobalCode(), "000000");
    EXPECT_EQ(stopped.getLevel(), Level::SEVERE);
    EXPECT_EQ(stopped.getCategory(), -1);
    EXPECT_EQ(stopped.toString(), "Error 000000: Stopped by user");
    const ProcessError& unknown = ProcessError::UNKNOWN_ERROR();
    EXPECT_EQ(unknown.getErrorNumber(), 1);
    EXPECT_EQ(unknown.getGlobalCode(), "000001");
    EXPECT_EQ(unknown.getMessage(), "Unknown");
    EXPECT_EQ(&ProcessError::STOPPED_BY_USER(), &stopped);
}
