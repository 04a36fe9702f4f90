// The stable list follows its source by small in-place edits.
#include "core/helpers/ui/ConcatListBinding.h"
#include "core/helpers/ui/FixListBinding.h"
#include "core/helpers/ui/PropertyListBinding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace gantrel::core::helpers::ui;

namespace {

using Strings = std::vector<std::string>;
using Fix = FixListBinding<std::string>;

// A source whose value the test sets directly.
class SettableList : public ListBinding<std::string>
{
public:
    // The value has to be stored before invalidate(), because dependants may recompute at once and
    // computeValue() returns whatever m_next holds.
    void set(Strings value)
    {
        m_next = std::move(value);
        invalidate();
    }

protected:
    Strings computeValue() override { return m_next; }

private:
    Strings m_next;
};

// Couples a source with a binding and records the reported edits. The source is declared first
// because fix is initialized from it.
struct Recorded
{
    std::shared_ptr<SettableList> source = std::make_shared<SettableList>();
    Fix fix{source};
    std::vector<Fix::Edit> edits;
    Recorded(Strings initial)
    {
        source->set(std::move(initial));
        // Fetching the initial value before the listener is set keeps the first filling out of the
        // recorded edits.
        fix.get();
        fix.setListener([this](const Fix::Edit& e) { edits.push_back(e); });
    }
};

// The edits are checked right after set() with no get() in between, so the binding must react to
// the change by itself. A replacement arrives as two edits, first the removal and then the
// insertion.
TEST(FixListBindingTest, DiffExamples)
{
    {
        Recorded r({"a", "b", "c"});
        r.source->set({"a", "x", "b", "c"});
        ASSERT_EQ(r.edits.size(), 1u);
        EXPECT_EQ(r.edits[0].from, 1);
        EXPECT_EQ(r.edits[0].removeCount, 0);
        EXPECT_EQ(r.edits[0].inserted, Strings{"x"});
    }
    {
        Recorded r({"a", "b", "c"});
        r.source->set({"a", "c"});
        ASSERT_EQ(r.edits.size(), 1u);
        EXPECT_EQ(r.edits[0].from, 1);
        EXPECT_EQ(r.edits[0].removeCount, 1);
        EXPECT_TRUE(r.edits[0].inserted.empty());
    }
    {
        Recorded r({"a", "b", "c"});
        r.source->set({"a", "x", "c"});
        ASSERT_EQ(r.edits.size(), 2u);
        EXPECT_EQ(r.edits[0].removeCount, 1);
        EXPECT_EQ(r.edits[1].inserted, Strings{"x"});
        EXPECT_EQ(r.fix.get(), (Strings{"a", "x", "c"}));
    }
    {
        // An equal value sets the whole content again, once.
        Recorded r({"a", "b"});
        r.source->set({"a", "b"});
        ASSERT_EQ(r.edits.size(), 1u);
        EXPECT_TRUE(r.edits[0].setAll);
    }
}

// Going from a, a to a, the common prefix already uses the single remaining element. Counting it
// again as a common suffix would cover 2 elements of a list of 1. In the second pair only the
// leading a is common, and the c in the middle must still end up in its place.
TEST(FixListBindingTest, SuffixNeverOverlapsThePrefix)
{
    Recorded r({"a", "a"});
    r.source->set({"a"});
    EXPECT_EQ(r.fix.get(), Strings{"a"});
    Recorded s({"a", "b", "c", "d"});
    s.source->set({"a", "x", "c", "y"});
    EXPECT_EQ(s.fix.get(), (Strings{"a", "x", "c", "y"}));
}

TEST(FixListBindingTest, RandomListsAreMirrored)
{
    // The fixed seed makes a failure repeatable. Four letters and lengths from 0 to 7 produce many
    // duplicates, shared ends and empty lists, where errors in prefix and suffix are likely.
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> len(0, 7);
    std::uniform_int_distribution<int> letter(0, 3);
    auto randomList = [&] {
        Strings out(len(rng));
        for (auto& s : out)
            s = std::string(1, char('a' + letter(rng)));
        return out;
    };
    Recorded r(randomList());
    Strings mirror = r.fix.get();
    for (int round = 0; round < 3000; ++round) {
        const Strings target = randomList();
        const Strings before = mirror;
        // Only the edits of this round may be replayed, so the list is emptied before the source
        // changes.
        r.edits.clear();
        r.source->set(target);
        // Replaying the reported edits on a copy gives the same list.
        for (const auto& e : r.edits) {
            if (e.setAll) {
                mirror = e.inserted;
                continue;
            }
            // Each position refers to the list as the earlier edits left it, so the replay must
            // keep their order and remove before it inserts.
            mirror.erase(mirror.begin() + e.from, mirror.begin() + e.from + e.removeCount);
            mirror.insert(mirror.begin() + e.from, e.inserted.begin(), e.inserted.end());
        }
        ASSERT_EQ(r.fix.get(), target) << "round " << round;
        ASSERT_EQ(mirror, target);
        // Nothing outside the differing middle is touched.
        if (before != target) {
            std::size_t removed = 0;
            for (const auto& e : r.edits)
                removed += e.removeCount;
            std::size_t prefix = 0;
            while (prefix < before.size() && prefix < target.size() && before[prefix] == target[prefix])
                ++prefix;
            // For a, b, c turning into a, x, c the prefix is 1, so at most 3 - 1 = 2 elements may
            // be removed.
            EXPECT_LE(removed, before.size() - prefix);
        }
    }
}

// A change to one property has to pass through the concatenation to reach the stable list, and it
// must leave the other property's element alone.
TEST(FixListBindingTest, ConcatOfTwoProperties)
{
    auto shadow = std::make_shared<PropertyListBinding<std::string>>("shadow");
    auto content = std::make_shared<PropertyListBinding<std::string>>("content");
    auto concat = std::make_shared<ConcatListBinding<std::string>>(
        std::vector<std::shared_ptr<ListBinding<std::string>>>{shadow, content});
    Fix fix(concat);
    EXPECT_EQ(fix.get(), (Strings{"shadow", "content"}));
    std::vector<Fix::Edit> edits;
    fix.setListener([&](const Fix::Edit& e) { edits.push_back(e); });

    // "shadow" is the common prefix, so both the removal and the insertion happen at index 1.
    content->set("other");
    EXPECT_EQ(fix.get(), (Strings{"shadow", "other"}));
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].from, 1);
    EXPECT_EQ(edits[1].from, 1);

    edits.clear();
    // A property without a value contributes no element, so the list shrinks and a single removal
    // is reported.
    content->set(std::nullopt);
    EXPECT_EQ(fix.get(), Strings{"shadow"});
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].from, 1);
    EXPECT_EQ(edits[0].removeCount, 1);
}

} // namespace
