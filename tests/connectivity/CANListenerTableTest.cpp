#include "connectivity/CANListenerTable.h"
#include "support/connectivity/RecordingListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using gantrel::connectivity::CANListenerTable;
using gantrel::connectivity::CANMessageListener;
using Listener = gantrel::test::RecordingListener;

namespace {

// The listeners of the id's list in the table, in order; empty when the id has no list.
std::vector<CANMessageListener*> listenersOf(const CANListenerTable::Snapshot& table, std::int32_t id)
{
    std::vector<CANMessageListener*> out;
    if (const auto* list = table.find(id))
        for (const auto& entry : *list)
            out.push_back(entry->listener());
    return out;
}

using Listeners = std::vector<CANMessageListener*>;

// Ids registered out of order (the catch-all list among them) are each found with their own
// listeners; ids between and around them find nothing.
TEST(CANListenerTableTest, IdsAddedInAnyOrderFindTheirOwnLists)
{
    CANListenerTable table;
    std::array<Listener, 3> l;
    const std::array<std::int32_t, 7> ids{0x300, 0x100, -1, 0x7FF, 0x200, 0x101, 0x000};
    for (const auto id : ids)
        table.add(&l[0], id);
    table.add(&l[1], 0x200);
    table.add(&l[2], 0x000);
    table.add(&l[1], 0x200); // already there: no second entry
    const auto snapshot = table.snapshot();
    for (const auto id : ids) {
        Listeners expected{&l[0]};
        if (id == 0x200)
            expected.push_back(&l[1]);
        if (id == 0x000)
            expected.push_back(&l[2]);
        EXPECT_EQ(listenersOf(*snapshot, id), expected) << "id " << id;
    }
    for (const std::int32_t id : {-2, 0x001, 0x102, 0x250, 0x301, 0x800})
        EXPECT_EQ(snapshot->find(id), nullptr) << "id " << id;
    EXPECT_FALSE(table.empty());
}

// Removing from one list leaves every other list as it was; a table taken before the change
// keeps what it held; the entries taken out are retired and handed back.
TEST(CANListenerTableTest, ARemovalChangesOnlyItsListAndNotEarlierTables)
{
    CANListenerTable table;
    Listener a, b;
    for (const std::int32_t id : {0x10, 0x20, 0x30})
        table.add(&a, id);
    table.add(&b, 0x20);
    const auto before = table.snapshot();
    const std::uint64_t version = table.version();

    const auto retired = table.remove(&a, 0x20);
    ASSERT_EQ(retired.size(), 1u);
    EXPECT_EQ(retired[0]->listener(), &a);
    EXPECT_TRUE(retired[0]->retired());
    EXPECT_NE(table.version(), version);
    const auto after = table.snapshot();
    EXPECT_EQ(listenersOf(*after, 0x10), Listeners{&a});
    EXPECT_EQ(listenersOf(*after, 0x20), Listeners{&b});
    EXPECT_EQ(listenersOf(*after, 0x30), Listeners{&a});
    EXPECT_EQ(listenersOf(*before, 0x20), (Listeners{&a, &b}));

    // The list that loses its last listener goes; the others stay found.
    EXPECT_EQ(table.remove(&b, 0x20).size(), 1u);
    EXPECT_EQ(table.snapshot()->find(0x20), nullptr);
    EXPECT_EQ(listenersOf(*table.snapshot(), 0x30), Listeners{&a});
}

// A removal of what is not there retires nothing and publishes no new table.
TEST(CANListenerTableTest, RemovingWhatIsNotRegisteredChangesNothing)
{
    CANListenerTable table;
    Listener a, b;
    table.add(&a, 0x10);
    const std::uint64_t version = table.version();
    EXPECT_TRUE(table.remove(&b, 0x10).empty());
    EXPECT_TRUE(table.remove(&a, 0x11).empty());
    EXPECT_TRUE(table.removeEverywhere(&b).empty());
    EXPECT_EQ(table.version(), version);
    EXPECT_EQ(listenersOf(*table.snapshot(), 0x10), Listeners{&a});
}

TEST(CANListenerTableTest, RemoveEverywhereAndClearEmptyTheTable)
{
    CANListenerTable table;
    Listener a, b;
    for (const std::int32_t id : {0x10, 0x20, -1})
        table.add(&a, id);
    table.add(&b, 0x20);
    EXPECT_EQ(table.removeEverywhere(&a).size(), 3u);
    const auto left = table.snapshot();
    EXPECT_EQ(left->find(0x10), nullptr);
    EXPECT_EQ(left->find(-1), nullptr);
    EXPECT_EQ(listenersOf(*left, 0x20), Listeners{&b});
    EXPECT_FALSE(table.empty());

    EXPECT_EQ(table.removeEverywhere(&b).size(), 1u);
    EXPECT_TRUE(table.empty());

    table.add(&a, 0x10);
    table.add(&b, 0x10);
    const auto cleared = table.clear();
    EXPECT_EQ(cleared.size(), 2u);
    EXPECT_TRUE(std::all_of(cleared.begin(), cleared.end(), [](const auto& e) { return e->retired(); }));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.snapshot()->find(0x10), nullptr);
}

} // namespace
