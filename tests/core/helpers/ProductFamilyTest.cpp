#include "core/helpers/ProductFamily.h"

#include <gtest/gtest.h>

namespace helpers = gantrel::core::helpers;
using helpers::ProductFamily;

TEST(ProductFamilyTest, FamiliesInOrdinalOrderWithStoredNameAndDisplayText)
{
    struct Row
    {
        ProductFamily family;
        const char *name;
        const char *text;
    };
    const Row expected[] = {
        {ProductFamily::NA, "NA", "Unknown"},
        {ProductFamily::SARNEL, "SARNEL", "SARNEL"},
        {ProductFamily::BRENNA, "BRENNA", "BRENNA"},
        {ProductFamily::QUORRA, "QUORRA", "QUORRA"},
        {ProductFamily::KOVANTA, "KOVANTA", "KV1"},
    };
    ASSERT_EQ(helpers::ProductFamilies::values().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(helpers::ProductFamilies::values()[i], expected[i].family);
        EXPECT_EQ(helpers::ordinal(expected[i].family), static_cast<int>(i));
        EXPECT_EQ(helpers::name(expected[i].family), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(helpers::toString(expected[i].family), QString::fromLatin1(expected[i].text));
    }
}
