#pragma once
// The archives that sit exactly at a reader's unpacking caps and one over each (entries, entry
// size, total), built around the entries the reader needs: at a cap the archive must be read,
// one over it refused, whether its headers state the true sizes or understate them.
#include "support/utility/ZipBomb.h"
#include "utility/Zipper.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace gantrel::test {

struct ZipCapCase
{
    std::string name;
    std::vector<ZipBombEntry> entries; // the needed entries first, in their order
    bool accepted;
};

// filler: the name of added entries before their number, say "pad" gives "pad0", "pad1"... so
// that the reader takes no added entry for a needed one.
inline std::vector<ZipCapCase> zipCapCases(const utility::ZipperLimits& limits, const std::vector<ZipBombEntry>& needed,
                                           const QString& filler = QStringLiteral("pad"))
{
    std::uint64_t neededSize = 0;
    for (const ZipBombEntry& e : needed)
        neededSize += static_cast<std::uint64_t>(e.content.size()) + e.zeros;
    const auto with = [&](std::vector<ZipBombEntry> added) {
        std::vector<ZipBombEntry> entries = needed;
        for (std::size_t i = 0; i < added.size(); ++i) {
            added[i].name = filler + QString::number(i);
            entries.push_back(added[i]);
        }
        return entries;
    };
    const auto understated = [](std::vector<ZipBombEntry> entries) {
        for (ZipBombEntry& e : entries)
            if (e.zeros > 0)
                e.declaredSize = 1024;
        return entries;
    };
    std::vector<ZipCapCase> cases;

    const std::size_t room = static_cast<std::size_t>(limits.maxEntries) - needed.size();
    cases.push_back({"entries at the cap", with(std::vector<ZipBombEntry>(room)), true});
    cases.push_back({"one entry over the cap", with(std::vector<ZipBombEntry>(room + 1)), false});

    const ZipBombEntry atEntryCap{{}, {}, limits.maxEntrySize};
    const ZipBombEntry overEntryCap{{}, {}, limits.maxEntrySize + 1};
    cases.push_back({"an entry at the size cap", with({atEntryCap}), true});
    cases.push_back({"an entry at the size cap, understated", understated(with({atEntryCap})), true});
    cases.push_back({"an entry one byte over the size cap", with({overEntryCap}), false});
    cases.push_back({"an entry one byte over the size cap, understated", understated(with({overEntryCap})), false});

    // Entries within the entry cap that add up to the total cap with what the reader needs.
    std::vector<ZipBombEntry> toTotal;
    for (std::uint64_t left = limits.maxTotalSize - neededSize; left > 0;) {
        const std::uint64_t size = std::min(left, limits.maxEntrySize);
        toTotal.push_back({{}, {}, size});
        left -= size;
    }
    // One byte more on an entry that stays within the entry cap, or in an entry of its own.
    std::vector<ZipBombEntry> overTotal = toTotal;
    bool grown = false;
    for (auto it = overTotal.rbegin(); it != overTotal.rend() && !grown; ++it)
        if (it->zeros < limits.maxEntrySize) {
            ++it->zeros;
            grown = true;
        }
    if (!grown)
        overTotal.push_back({{}, {}, 1});
    cases.push_back({"all entries at the total cap", with(toTotal), true});
    cases.push_back({"all entries one byte over the total cap", with(overTotal), false});
    cases.push_back({"all entries one byte over the total cap, understated", understated(with(overTotal)), false});
    return cases;
}

} // namespace gantrel::test
