#pragma once
// A typed parameter constant with its name, as the typed parameter tables list them, and the
// lookup of a constant by name in such a list.
#include "quorra/parameters/Parameter.h"
#include "utility/NameLookup.h"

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
        const NamedParameter *entry = utility::findByName(list, name);
        return entry != nullptr ? entry->parameter : nullptr;
    }
};

} // namespace gantrel::quorra::parameters
