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

// A call with many ids changes the table once (or not at all when it adds or removes nothing),
// merged into the lists already there: from a table of a at 0x10, 0x20, 0x30 and b at 0x20.
TEST(CANListenerTableTest, ManyIdsGoInOrOutWithOneChangeOfTheTable)
{
    enum class Op { Add, Remove };
    struct Case
    {
        const char* name;
        Op op;
        int who; // 0: a, 1: b
        std::vector<std::int32_t> ids;
        std::uint64_t changes;
        std::size_t retired;
        std::vector<std::pair<std::int32_t, std::vector<int>>> lists; // id -> listeners (0: a, 1: b)
    };
    const std::vector<Case> cases = {
        {"new and known ids, unsorted, twice",
         Op::Add,
         0,
         {0x30, 0x05, 0x20, 0x25, 0x05, 0x40},
         1,
         0,
         {{0x05, {0}}, {0x10, {0}}, {0x20, {0, 1}}, {0x25, {0}}, {0x30, {0}}, {0x40, {0}}}},
        {"joins lists of another",
         Op::Add,
         1,
         {0x20, 0x10, 0x50, -1},
         1,
         0,
         {{-1, {1}}, {0x10, {0, 1}}, {0x20, {0, 1}}, {0x30, {0}}, {0x50, {1}}}},
        {"all there already", Op::Add, 0, {0x10, 0x20, 0x30, 0x20}, 0, 0, {{0x10, {0}}, {0x20, {0, 1}}, {0x30, {0}}}},
        {"removes some, skips the rest", Op::Remove, 0, {0x30, 0x99, 0x20}, 1, 2, {{0x10, {0}}, {0x20, {1}}, {0x30, {}}}},
        {"removes nothing", Op::Remove, 1, {0x10, 0x30, 0x99}, 0, 0, {{0x10, {0}}, {0x20, {0, 1}}, {0x30, {0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CANListenerTable table;
        std::array<Listener, 2> l;
        for (const std::int32_t id : {0x10, 0x20, 0x30})
            table.add(&l[0], id);
        table.add(&l[1], 0x20);
        const std::uint64_t version = table.version();
        CANListenerTable::Retired retired;
        if (c.op == Op::Add)
            table.add(&l[c.who], c.ids);
        else
            retired = table.remove(&l[c.who], c.ids);
        EXPECT_EQ(table.version() - version, c.changes);
        EXPECT_EQ(retired.size(), c.retired);
        EXPECT_TRUE(std::all_of(retired.begin(), retired.end(), [](const auto& e) { return e->retired(); }));
        const auto snapshot = table.snapshot();
        const auto withLists = std::count_if(c.lists.begin(), c.lists.end(),
                                             [](const auto& x) { return !x.second.empty(); });
        EXPECT_EQ(snapshot->byId.size(), static_cast<std::size_t>(withLists));
        for (const auto& [id, who] : c.lists) {
            Listeners expected;
            for (const int w : who)
                expected.push_back(&l[w]);
            EXPECT_EQ(listenersOf(*snapshot, id), expected) << "id " << id;
        }
    }
}

// Every 16-bit id at once: one change, and each id finds the listener after it.
TEST(CANListenerTableTest, EverySixteenBitIdInOneCall)
{
    CANListenerTable table;
    Listener a, b;
    table.add(&a, 0x123);
    std::vector<std::int32_t> ids(0x10000);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<std::int32_t>(ids.size() - 1 - i);
    const std::uint64_t version = table.version();
    table.add(&b, ids);
    EXPECT_EQ(table.version(), version + 1);
    const auto snapshot = table.snapshot();
    ASSERT_EQ(snapshot->byId.size(), ids.size());
    EXPECT_TRUE(std::is_sorted(snapshot->byId.begin(), snapshot->byId.end(),
                               [](const auto& x, const auto& y) { return x.id < y.id; }));
    for (const std::int32_t id : {0x0, 0x122, 0x124, 0x7FF, 0xFFFF})
        EXPECT_EQ(listenersOf(*snapshot, id), Listeners{&b}) << "id " << id;
    EXPECT_EQ(listenersOf(*snapshot, 0x123), (Listeners{&a, &b}));
    EXPECT_EQ(table.remove(&b, ids).size(), ids.size());
    EXPECT_EQ(table.version(), version + 2);
    EXPECT_EQ(listenersOf(*table.snapshot(), 0x123), Listeners{&a});
    EXPECT_EQ(table.snapshot()->byId.size(), 1u);
}

} // namespace
