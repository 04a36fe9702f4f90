#pragma once
// The lookup of an entry by its exact name in a fixed list (a table's rows, a catalog's named
// constants): the first entry whose name equals the text, letter case included.
#include <iterator>
#include <ranges>
#include <string_view>

namespace gantrel::utility {

// The name of an entry with a `name` member.
struct NameMember
{
    template <typename Entry>
    constexpr std::string_view operator()(const Entry &entry) const
    {
        return entry.name;
    }
};

// A pointer to the first element of `range` whose nameOf(element) equals `name`; nullptr when
// there is none.
template <std::ranges::forward_range Range, typename NameOf = NameMember>
constexpr auto findByName(Range &&range, std::string_view name, NameOf nameOf = {})
    -> decltype(std::addressof(*std::ranges::begin(range)))
{
    for (auto &entry : range)
        if (std::string_view(nameOf(entry)) == name)
            return std::addressof(entry);
    return nullptr;
}

} // namespace gantrel::utility
