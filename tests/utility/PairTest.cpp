#include "utility/Pair.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

using gantrel::utility::Pair;
using gantrel::utility::hashCodeOf;

namespace {

TEST(Pair, EqualityByValueWithAbsentValuesEqual)
{
    using P = Pair<std::optional<int>, std::optional<int>>;
    EXPECT_EQ(P(1, std::nullopt), P(1, std::nullopt));
    EXPECT_NE(P(1, std::nullopt), P(1, 2));
    EXPECT_NE(P(1, 2), P(2, 1));
    const P p(3, 4);
    EXPECT_EQ(p, p);
    EXPECT_EQ(p.getFirst(), 3);
    EXPECT_EQ(p.getSecond(), 4);
}

TEST(Pair, HashFollowsTheThirtyOneRule)
{
    using P = Pair<std::optional<int>, std::optional<int>>;
    EXPECT_EQ(P(std::nullopt, std::nullopt).hashCode(), 961);
    EXPECT_EQ(P(1, 2).hashCode(), 31 * (31 + 1) + 2);
    // wraps in 32 bits
    EXPECT_EQ(Pair(0x7FFFFFFF, 0).hashCode(), static_cast<std::int32_t>(31u * (31u + 0x7FFFFFFFu)));
    // null pointers hash as absent
    EXPECT_EQ(Pair(std::shared_ptr<int>(), static_cast<const char*>(nullptr)).hashCode(), 961);
}

TEST(Pair, TextHashesAsTheClassicPolynomial)
{
    // "ab" = 'a' * 31 + 'b'
    EXPECT_EQ(hashCodeOf(QStringLiteral("ab")), 97 * 31 + 98);
    EXPECT_EQ(hashCodeOf(std::string("ab")), 97 * 31 + 98);
    EXPECT_EQ(hashCodeOf(QString()), 0);
}

TEST(Pair, EqualPairsHashAlikeInStandardContainers)
{
    std::unordered_set<Pair<QString, int>> set;
    set.insert(Pair(QStringLiteral("motor"), 1));
    set.insert(Pair(QStringLiteral("motor"), 1));
    set.insert(Pair(QStringLiteral("motor"), 2));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(Pair(QStringLiteral("motor"), 2)), 1u);
}

} // namespace
