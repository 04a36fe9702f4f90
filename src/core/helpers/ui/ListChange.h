#pragma once
// One change notification of an observable list: a sequence of steps, each a replacement,
// an addition/removal at an index, a permutation of a range, or an in-place update.

#include <vector>

namespace gantrel::core::helpers::ui {

template <typename T>
struct ListChange
{
    struct Step
    {
        enum class Kind { Edit, Permutation, Update };
        Kind kind = Kind::Edit;
        int from = 0;
        int to = 0;             // end of the range (exclusive) for permutations and updates
        std::vector<T> removed; // Edit: the elements removed at from
        std::vector<T> added;   // Edit: the elements inserted at from
        bool wasReplaced() const { return kind == Kind::Edit && !removed.empty() && !added.empty(); }
    };
    std::vector<Step> steps;

    // The change a list binding reports when its value is recomputed.
    static ListChange replacement(std::vector<T> oldValue, std::vector<T> newValue)
    {
        ListChange change;
        Step step;
        step.removed = std::move(oldValue);
        step.added = std::move(newValue);
        step.to = static_cast<int>(step.added.size());
        change.steps.push_back(std::move(step));
        return change;
    }
};

} // namespace gantrel::core::helpers::ui
