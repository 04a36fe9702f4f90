/*
 * Keeps one table of family names and factories, from which the name list, the name check and the
 * creation of a bike are all answered, so a new row reaches all three.
 */
#include "support/workbench/SimulatedBikeFamilies.h"

#include "support/workbench/BrennaWorkbenchFamily.h"
#include "support/workbench/KovantaWorkbenchFamily.h"
#include "support/workbench/QuorraWorkbenchFamily.h"

#include <functional>

namespace gantrel::test::workbench {

namespace {

struct Row
{
    const char* name;
    // Empty: the family has no simulated bike yet.
    std::function<std::unique_ptr<SimulatedBikeFamily>()> make;
};

const Row kFamilies[] = {
    {"quorra", [] { return std::make_unique<QuorraWorkbenchFamily>(); }},
    {"brenna", [] { return std::make_unique<BrennaWorkbenchFamily>(); }},
    {"kovanta", [] { return std::make_unique<KovantaWorkbenchFamily>(); }},
};

} // namespace

QStringList SimulatedBikeFamilies::names()
{
    QStringList names;
    for (const Row& row : kFamilies)
        names.append(QString::fromLatin1(row.name));
    return names;
}

bool SimulatedBikeFamilies::isKnown(const QString& name)
{
    // Exact, case-sensitive match: "quorra" is known, "Quorra" is not.
    return names().contains(name);
}

std::unique_ptr<SimulatedBikeFamily> SimulatedBikeFamilies::make(const QString& name)
{
    // Null means either an unknown name or a row with an empty factory, which must not be called;
    // isKnown() tells the two apart.
    for (const Row& row : kFamilies)
        if (name == QLatin1String(row.name))
            return row.make ? row.make() : nullptr;
    return nullptr;
}

} // namespace gantrel::test::workbench
