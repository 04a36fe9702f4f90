#pragma once
// The families the BASIC edition serves, in the order the framework walks them.

#include "core/Families.h"

namespace gantrel::basic {

class BasicFamilies
{
public:
    BasicFamilies() = delete;

    static core::Families::List all();
    // Installs all() as the program's family list.
    static void install();
};

} // namespace gantrel::basic
