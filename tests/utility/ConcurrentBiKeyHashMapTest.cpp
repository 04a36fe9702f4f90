/*
 * Checks the single-threaded contract of a table addressed by a row key and a column key. Tests
 * fill a map with put, then read it by pair, by row, by column or as a whole. Lookups and removals
 * report absence through an empty optional, and the collections handed out are snapshots detached
 * from the table.
 */
#include "utility/ConcurrentBiKeyHashMap.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

using gantrel::utility::ConcurrentBiKeyHashMap;

namespace {

using Map = ConcurrentBiKeyHashMap<std::string, std::string, int>;

TEST(ConcurrentBiKeyHashMap, PutReplacesAndReturnsPrevious)
{
    Map map;
    EXPECT_EQ(map.put("a", "b", 1), std::nullopt);
    EXPECT_EQ(map.put("a", "b", 2), 1);
    EXPECT_EQ(map.values().size(), 1u);
    EXPECT_EQ(map.get("a", "b"), 2);
    // The pair is ordered: swapping row and column addresses a different slot.
    EXPECT_EQ(map.get("b", "a"), std::nullopt);
    EXPECT_TRUE(map.containsKeyPair("a", "b"));
    EXPECT_FALSE(map.containsKeyPair("b", "a"));
}

TEST(ConcurrentBiKeyHashMap, RowAndColumnViews)
{
    Map map;
    map.put("a", "b", 1);
    map.put("a", "c", 2);
    map.put("d", "b", 3);
    EXPECT_EQ(map.row("a"), (std::unordered_map<std::string, int>{{"b", 1}, {"c", 2}}));
    EXPECT_EQ(map.column("b"), (std::unordered_map<std::string, int>{{"a", 1}, {"d", 3}}));
    EXPECT_TRUE(map.row("z").empty());
    EXPECT_EQ(map.rowKeySet(), (std::unordered_set<std::string>{"a", "d"}));
    EXPECT_EQ(map.columnKeySet(), (std::unordered_set<std::string>{"b", "c"}));
    EXPECT_TRUE(map.containsRow("d"));
    EXPECT_FALSE(map.containsRow("b"));
}

TEST(ConcurrentBiKeyHashMap, SnapshotsDoNotWriteBack)
{
    Map map;
    map.put("a", "b", 1);
    auto rows = map.rowKeySet();
    rows.insert("x");
    auto entries = map.entrySet();
    // This changes the value in the snapshot's entry only; the table must still give 1 below.
    entries.front().setValue(5);
    EXPECT_FALSE(map.containsRow("x"));
    EXPECT_EQ(map.get("a", "b"), 1);
    map.put("a", "c", 2);
    // The two keys are "a" and the locally inserted "x". The entry snapshot likewise stays at one
    // element although the table has since gained ("a", "c").
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(entries.size(), 1u);
}

TEST(ConcurrentBiKeyHashMap, RemoveAndEmptyTable)
{
    Map map;
    EXPECT_FALSE(map.containsRow("a"));
    EXPECT_EQ(map.remove("a", "b"), std::nullopt);
    map.put("a", "b", 1);
    // The row exists but the column does not, so nothing may be removed; the next call still finds
    // the value 1.
    EXPECT_EQ(map.remove("a", "c"), std::nullopt);
    EXPECT_EQ(map.remove("a", "b"), 1);
    EXPECT_TRUE(map.values().empty());
    // A row whose last pair is gone must no longer be reported, even if the table keeps storage
    // for it.
    EXPECT_FALSE(map.containsRow("a"));
}

TEST(ConcurrentBiKeyHashMap, EntryShowsRowColumnAndValue)
{
    Map map;
    map.put("a", "b", 1);
    const auto entries = map.entrySet();
    ASSERT_EQ(entries.size(), 1u);
    // An entry's key is itself a pair, whose own key is the row and whose value is the column.
    EXPECT_EQ(entries[0].getKey().getKey(), "a");
    EXPECT_EQ(entries[0].getKey().getValue(), "b");
    EXPECT_EQ(entries[0].getValue(), 1);
    std::ostringstream text;
    text << entries[0];
    EXPECT_EQ(text.str(), "a=b=1");
}

TEST(ConcurrentBiKeyHashMap, NullValueIsRefused)
{
    ConcurrentBiKeyHashMap<QString, int, std::shared_ptr<int>> map;
    EXPECT_THROW(map.put(QStringLiteral("a"), 1, nullptr), std::invalid_argument);
    // The refusal must come before anything is stored, so the failed put leaves no pair behind.
    EXPECT_FALSE(map.containsKeyPair(QStringLiteral("a"), 1));
    map.put(QStringLiteral("a"), 1, std::make_shared<int>(4));
    // The first dereference opens the optional, the second the shared pointer inside it.
    EXPECT_EQ(**map.get(QStringLiteral("a"), 1), 4);
}

} // namespace
