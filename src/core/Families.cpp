/*
 * Holds one mutex-guarded list for the whole process; readers take a copy, so a later install does
 * not disturb a loop already under way.
 */
#include "core/Families.h"

#include <mutex>

namespace gantrel::core {

namespace {

struct Installed
{
    std::mutex mutex;
    Families::List list;
};

Installed& installed()
{
    static Installed value;
    return value;
}

} // namespace

void Families::install(List families)
{
    std::lock_guard lock(installed().mutex);
    installed().list = std::move(families);
}

Families::List Families::all()
{
    std::lock_guard lock(installed().mutex);
    return installed().list;
}

std::shared_ptr<const Family> Families::find(helpers::ProductFamily id)
{
    // Null entries are skipped, and the first match in installed order wins.
    for (const auto& family : all())
        if (family && family->id() == id)
            return family;
    return nullptr;
}

} // namespace gantrel::core
