#pragma once
// The list of drive-system families the program serves, installed once by its start-up (the
// composition root) and iterated by the framework in that order.

#include "core/Family.h"

#include <QList>

#include <memory>

namespace gantrel::core {

class Families
{
public:
    using List = QList<std::shared_ptr<const Family>>;

    Families() = delete;

    // Replaces the list (any thread; the framework reads a copy).
    static void install(List families);
    static List all();
    // The installed family with that id, or nullptr.
    static std::shared_ptr<const Family> find(helpers::ProductFamily id);
};

} // namespace gantrel::core
