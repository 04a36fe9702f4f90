// The motor's factory-test table and its typed view: rows, ids, access answers, the scaled
// analog readings and the variants of the digital values.
#include "../../../parameters/impl/KindFixtures.h"

#include "quorra/motor/fct/parameters/FCTMotorParam.h"
#include "quorra/motor/fct/parameters/FCTMotorParameter.h"

#include <map>
#include <set>
#include <type_traits>

using namespace kindtest;
using gantrel::quorra::motor::fct::parameters::FCTMotorParam;
using gantrel::quorra::motor::fct::parameters::FCTMotorParameter;

namespace {

using F = FCTMotorParameter;
using R = FCTMotorParam;

static_assert(!std::is_convertible_v<decltype(&F::SPI_PPT_VALUE), const ReadableParameter *>);
static_assert(!std::is_convertible_v<decltype(&F::I2C_WHOAMI_VALUE), const WritableParameter *>);
static_assert(!std::is_convertible_v<decltype(&F::AN_U_12V_VALUE), const WritableParameter *>);
static_assert(!std::is_convertible_v<decltype(&F::GPIO_OC_EVT_PHASE_VALUE), const WritableParameter *>);
static_assert(std::is_convertible_v<decltype(&F::GPIO_LIGHT_VALUE), const ReadableWritableParameter *>);

TEST(FCTMotorParamTest, TableHas30RowsWithTheirIdsAndAccess)
{
    const auto rows = FCTMotorParam::values();
    ASSERT_EQ(rows.size(), 30u);
    std::map<int, int> accessCounts;
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string(rows[i]->name()));
        EXPECT_EQ(rows[i]->order(), static_cast<int>(i));
        EXPECT_EQ(rows[i]->getValueMask(), "H");
        EXPECT_EQ(FCTMotorParam::byId(rows[i]->getId()), rows[i]);
        EXPECT_EQ(FCTMotorParam::byName(rows[i]->name()), rows[i]);
        ids.insert(rows[i]->getId());
        ++accessCounts[rows[i]->access()];
    }
    EXPECT_EQ(ids.size(), 30u);
    EXPECT_EQ(accessCounts, (std::map<int, int>{{0x00, 1}, {0x03, 2}, {0x10, 14}, {0x14, 13}}));
    EXPECT_EQ(FCTMotorParam::Response.getId(), 0x400u);
    EXPECT_EQ(FCTMotorParam::byId(0), nullptr);
    EXPECT_EQ(FCTMotorParam::AN_I_Phase_C_Val.getId(), 0x1Cu);
    EXPECT_EQ(FCTMotorParam::AN_I_Phase_C_Val.order(), 15);
    EXPECT_EQ(FCTMotorParam::GPIO_LIGHT_Val.getId(), 0x4Au);
    EXPECT_EQ(FCTMotorParam::SPI_PPT_Val.getId(), 0x80u);
    EXPECT_EQ(FCTMotorParam::I2C_WhoAmI_Val.getId(), 0x81u);

    struct Case
    {
        const FCTMotorParam &row;
        bool read, secureRead, write, execute, secureExecute;
    };
    const Case cases[] = {
        {R::Response, false, false, false, false, false},
        {R::Rst, false, false, false, true, true},
        {R::Go2BL, false, false, false, true, true},
        {R::AN_I_Phase_A_Val, true, false, true, false, false},
        {R::AN_I_Phase_B_Val, true, false, false, false, false},
        {R::I2C_WhoAmI_Val, true, false, false, false, false},
        {R::SPI_PPT_Val, true, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.row.name()));
        EXPECT_EQ(c.row.canRead(), c.read);
        EXPECT_EQ(c.row.canSecureRead(), c.secureRead);
        EXPECT_EQ(c.row.canWrite(), c.write);
        EXPECT_FALSE(c.row.canSecureWrite());
        EXPECT_EQ(c.row.canExecute(), c.execute);
        EXPECT_EQ(c.row.canSecureExecute(), c.secureExecute);
    }
    // Executing Rst with 0 carries the id and the value, little-endian.
    const std::int64_t zero[] = {0};
    EXPECT_EQ(R::Rst.encode(false, zero), QByteArray::fromHex("01000000"));
}

TEST(FCTMotorParamTest, TypedViewCoversEveryRowButResponse)
{
    const auto entries = FCTMotorParameter::entries();
    ASSERT_EQ(entries.size(), 29u);
    EXPECT_EQ(entries.front().name, "RESET");
    EXPECT_EQ(entries.back().name, "I2C_WHOAMI_VALUE");
    EXPECT_EQ(FCTMotorParameter::byName("AN_T_MCU_VALUE"), static_cast<const Parameter *>(&F::AN_T_MCU_VALUE));
    EXPECT_EQ(&F::GO2BL.getParam(), &R::Go2BL);
    EXPECT_TRUE(F::RESET.encode({}).empty());

    const std::vector<ReadCase> reads{
        {"12 V", &F::AN_U_12V_VALUE, {{&R::AN_U_12V_Val, {12345}}}, 12.345},
        {"12 V at full scale", &F::AN_U_12V_VALUE, {{&R::AN_U_12V_Val, {65535}}}, 65.535},
        {"MCU temperature", &F::AN_T_MCU_VALUE, {{&R::AN_T_MCU_Val, {253}}}, 25.3},
        {"MCU temperature has no sign", &F::AN_T_MCU_VALUE, {{&R::AN_T_MCU_Val, {0xFFFF}}}, 6553.5},
        {"50 V without answer", &F::AN_U_50V_VALUE, {}, {}},
        {"light current", &F::AN_I_LIGHT_VALUE, {{&R::AN_I_Light_Val, {500}}}, 0.5},
        {"who am I", &F::I2C_WHOAMI_VALUE, {{&R::I2C_WhoAmI_Val, {0x6B}}}, std::int32_t{0x6B}},
        {"light output", &F::GPIO_LIGHT_VALUE, {{&R::GPIO_LIGHT_Val, {-1}}}, std::int32_t{0xFFFF}},
    };
    for (const ReadCase &c : reads)
        checkRead(c);
    checkWrite({"SPI value", &F::SPI_PPT_VALUE, std::int32_t{0xA55A}, {{&R::SPI_PPT_Val, {0xA55A}}}});
    checkWrite({"12 V switch", &F::GPIO_12V_P_VALUE, std::int32_t{1}, {{&R::GPIO_12V_P_Val, {1}}}});
    checkRefused({"GPIO beyond 16 bits", [] { F::GPIO_5V_VALUE.getPieces(std::int32_t{65536}); }, Refusal::Value});
    EXPECT_TRUE(FCTMotorParameter::toWrite().empty());
    EXPECT_TRUE(FCTMotorParameter::toRead().empty());
}

} // namespace
