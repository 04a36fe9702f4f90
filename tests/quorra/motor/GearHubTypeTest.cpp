#include "quorra/motor/GearHubType.h"

#include <gtest/gtest.h>

namespace motor = gantrel::quorra::motor;
using motor::GearHubType;
using motor::GearHubTypes;

TEST(GearHubTypeTest, TableHoldsNineHubsInCodeOrderWithTheirRatios)
{
    struct Row
    {
        GearHubType hub;
        int code;
        const char *text;
        double min;
        double max;
    };
    const Row expected[] = {
        {GearHubType::NONE, 0, "None", -1.0, -1.0},
        {GearHubType::ALFINE_8, 1, "Alfine 8", 0.53, 1.62},
        {GearHubType::ALFINE_11, 2, "Alfine 11", 0.527, 2.153},
        {GearHubType::ENVIOLO_CITY, 3, "Enviolo CITY", 0.55, 1.7},
        {GearHubType::ENVIOLO_TREKKING, 4, "Enviolo TREKKING", 0.5, 1.9},
        {GearHubType::ENVIOLO_URBAN, 5, "Enviolo URBAN", 0.625, 1.6},
        {GearHubType::ROHLOFF_SPEEDHUB, 6, "Rohloff SPEEDHUB 500/14", 0.279, 1.467},
        {GearHubType::NINE_3X3, 7, "3X3 NINE", 0.526, 2.899},
        {GearHubType::OTHER, 8, "Other", -1.0, -1.0},
    };
    ASSERT_EQ(GearHubTypes::table().size(), std::size(expected));
    ASSERT_EQ(GearHubTypes::values().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Row &row = expected[i];
        SCOPED_TRACE(row.text);
        EXPECT_EQ(GearHubTypes::values()[i], row.hub);
        EXPECT_EQ(motor::code(row.hub), row.code);
        EXPECT_EQ(motor::toString(row.hub), QString::fromUtf8(row.text));
        EXPECT_EQ(motor::minHubGearRatio(row.hub), row.min);
        EXPECT_EQ(motor::maxHubGearRatio(row.hub), row.max);
        EXPECT_EQ(GearHubTypes::valueOf(row.code), row.hub);
        // Every display text reads back as its constant (NONE through the default).
        EXPECT_EQ(GearHubTypes::valueOfName(motor::toString(row.hub)), row.hub);
    }
    EXPECT_EQ(motor::name(GearHubType::NINE_3X3), QStringLiteral("NINE_3X3"));
}

TEST(GearHubTypeTest, UnknownCodesAndTextsGiveNone)
{
    EXPECT_EQ(GearHubTypes::valueOf(9), GearHubType::NONE);
    EXPECT_EQ(GearHubTypes::valueOf(-1), GearHubType::NONE);
    EXPECT_EQ(GearHubTypes::valueOfName(u"Rohloff SPEEDHUB 500/14"), GearHubType::ROHLOFF_SPEEDHUB);
    EXPECT_EQ(GearHubTypes::valueOfName(u"enviolo city"), GearHubType::NONE);
    EXPECT_EQ(GearHubTypes::valueOfName(u""), GearHubType::NONE);
    EXPECT_EQ(GearHubTypes::valueOfName(u"None"), GearHubType::NONE);
}
