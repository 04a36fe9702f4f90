/*
 * Stresses the table from several threads and checks that readers never see a value that its row's
 * writer did not store. Values are computed from row and column, so a reader can verify an entry
 * without sharing state with the writers. A second test races puts for one empty slot and counts
 * how many found it empty.
 */
#include "utility/ConcurrentBiKeyHashMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using gantrel::utility::ConcurrentBiKeyHashMap;

namespace {

// Writers put and remove their own rows while readers take snapshots: every snapshot must be
// consistent (a row's values are those its writer stores) and the stable rows always show.
TEST(ConcurrentBiKeyHashMapThreads, SnapshotsWhileWritersChangeTheTable)
{
    ConcurrentBiKeyHashMap<int, int, int> map;
    // Writers use rows 0 to 3, so row -1 belongs to none of them and must show its 16 columns in
    // every snapshot.
    for (int c = 0; c < 16; ++c)
        map.put(-1, c, 1000 + c); // stable row

    constexpr int writers = 4;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&map, w] {
            for (int n = 0; n < 3000; ++n) {
                const int column = n % 32;
                // The value encodes its place: row 2, column 5 always holds 200005, however often
                // it is rewritten.
                map.put(w, column, w * 100000 + column);
                // Removing a column other than the one just put leaves gaps that move around: n =
                // 3 puts column 3 and removes column 21.
                if (n % 3 == 0)
                    map.remove(w, (n * 7) % 32);
            }
        });
    }
    std::atomic<int> bad{0};
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                if (map.row(-1).size() != 16 || !map.containsRow(-1))
                    ++bad;
                for (const auto& e : map.entrySet()) {
                    const int row = e.getKey().getKey();
                    const int column = e.getKey().getValue();
                    const int expected = row < 0 ? 1000 + column : row * 100000 + column;
                    if (e.getValue() != expected)
                        ++bad;
                }
                for (const auto& [row, value] : map.column(3))
                    if (value != (row < 0 ? 1003 : row * 100000 + 3))
                        ++bad;
                // The results are ignored; the calls only add concurrent traversals of the table.
                map.rowKeySet();
                map.values();
            }
        });
    }
    // The writers occupy the first four slots of the vector. They are joined before stop is set so
    // that readers overlap the writing, and stop must precede the readers' join or they would loop
    // forever.
    for (int w = 0; w < writers; ++w)
        threads[w].join();
    stop = true;
    for (std::size_t t = writers; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(bad.load(), 0);
    for (int w = 0; w < writers; ++w) {
        for (int c = 0; c < 32; ++c) {
            // A pair may be absent because its last operation was a removal, so only the values
            // present are checked.
            if (auto v = map.get(w, c)) {
                EXPECT_EQ(*v, w * 100000 + c);
            }
        }
    }
    EXPECT_EQ(map.row(-1).size(), 16u);
}

// Concurrent puts of the same pair: exactly one sees no previous value.
TEST(ConcurrentBiKeyHashMapThreads, OnePutWinsTheEmptySlot)
{
    for (int round = 0; round < 50; ++round) {
        ConcurrentBiKeyHashMap<int, int, int> map;
        std::atomic<int> firsts{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // The test is for an empty optional, not for a zero value: a previous 0 from
                // thread 0 still counts as present.
                if (!map.put(1, 2, t))
                    ++firsts;
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(firsts.load(), 1);
    }
}

} // namespace
