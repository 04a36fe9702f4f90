#pragma once
// A typed parameter constant with its name, as the typed parameter tables list them, and the
// lookup of a constant by name in such a list.
#include "quorra/parameters/Parameter.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace gantrel::quorra::parameters {

struct NamedParameter
{
    std::string_view name;
    const Parameter *parameter;

    // The constant of that name in the list; nullptr when there is none.
    static const Parameter *find(std::span<const NamedParameter> list, std::string_view name)
    {
        const auto it =
            std::find_if(list.begin(), list.end(), [name](const NamedParameter &e) { return e.name == name; });
        return it != list.end() ? it->parameter : nullptr;
    }
};

} // namespace gantrel::quorra::parameters
