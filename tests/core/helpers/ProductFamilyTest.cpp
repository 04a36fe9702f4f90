/*
 * Pins the list of product families: order and ordinals, the texts each one carries, the way back
 * from a stored name, and registration at run time. The list is shared by the whole process and
 * define extends it, so sizes are compared with what is found at that moment.
 */
#include "core/helpers/ProductFamily.h"

#include <gtest/gtest.h>

namespace helpers = gantrel::core::helpers;
using helpers::ProductFamily;

TEST(ProductFamilyTest, BuiltInFamiliesInOrdinalOrderWithNameDisplayTextAndStoredName)
{
    struct Row
    {
        ProductFamily family;
        const char *name;
        const char *text;
        const char *stored;
    };
    // The row index doubles as the expected ordinal, so rows must stay in ordinal order.
    const Row expected[] = {
        {ProductFamily::NA, "NA", "Unknown", "NA"},
        {ProductFamily::SARNEL, "SARNEL", "SARNEL", "BRENNA"},
        {ProductFamily::BRENNA, "BRENNA", "BRENNA", "BRENNA"},
        {ProductFamily::QUORRA, "QUORRA", "QUORRA", "QUORRA"},
        {ProductFamily::KOVANTA, "KOVANTA", "KV1", "KOVANTA"},
    };
    const auto values = helpers::ProductFamilies::values();
    // At least, not exactly: a family defined by another test adds a row behind these five. A
    // shorter list stops here, before the loop indexes past its end.
    ASSERT_GE(values.size(), qsizetype(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(values[qsizetype(i)], expected[i].family);
        EXPECT_EQ(helpers::ordinal(expected[i].family), static_cast<int>(i));
        EXPECT_EQ(helpers::name(expected[i].family), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(helpers::toString(expected[i].family), QString::fromLatin1(expected[i].text));
        EXPECT_EQ(helpers::storedName(expected[i].family), QString::fromLatin1(expected[i].stored));
    }
}

TEST(ProductFamilyTest, StoredNamesReadBackAsTheFamilyThatOwnsThem)
{
    // SARNEL stands earlier in the list with the same stored name, so a search taking the first
    // match would return the wrong family.
    EXPECT_EQ(helpers::ProductFamilies::fromStoredName("BRENNA"), ProductFamily::BRENNA);
    EXPECT_EQ(helpers::ProductFamilies::fromStoredName("QUORRA"), ProductFamily::QUORRA);
    EXPECT_EQ(helpers::ProductFamilies::fromStoredName("KOVANTA"), ProductFamily::KOVANTA);
    // SARNEL is stored as BRENNA, so its own name is no stored form, nor are NA and unknown names.
    EXPECT_EQ(helpers::ProductFamilies::fromStoredName("SARNEL"), std::nullopt);
    EXPECT_EQ(helpers::ProductFamilies::fromStoredName("NA"), std::nullopt);
    EXPECT_EQ(helpers::ProductFamilies::fromStoredName("KV1"), std::nullopt);
}

TEST(ProductFamilyTest, ADefinedFamilyTakesTheNextValueOnceAndIsFoundByItsName)
{
    const auto before = helpers::ProductFamilies::values().size();
    const ProductFamily defined = helpers::ProductFamilies::define("DEFINED_IN_TEST", "Defined");
    // Ordinals run from 0 without gaps: with five families present, the new one gets 5.
    EXPECT_EQ(helpers::ordinal(defined), static_cast<int>(before));
    // A repeated name returns the existing family and the second text is dropped, as toString
    // shows below.
    EXPECT_EQ(helpers::ProductFamilies::define("DEFINED_IN_TEST", "Other text"), defined);
    EXPECT_EQ(helpers::ProductFamilies::values().size(), before + 1);
    EXPECT_EQ(helpers::name(defined), "DEFINED_IN_TEST");
    EXPECT_EQ(helpers::toString(defined), "Defined");
    EXPECT_EQ(helpers::ProductFamilies::fromStoredName("DEFINED_IN_TEST"), defined);
    // A value never defined reads as the NA row.
    EXPECT_EQ(helpers::name(static_cast<ProductFamily>(10000)), "NA");
}
