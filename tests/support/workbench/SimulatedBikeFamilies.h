#pragma once
// The workbench's families and their simulated bikes. A family without a simulated bike is
// known (so the option takes it) but makes nothing; a later family adds its bike here.
#include "support/workbench/SimulatedBikeFamily.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace gantrel::test::workbench {

class SimulatedBikeFamilies
{
public:
    // "quorra", "brenna", "kovanta".
    static QStringList names();
    static bool isKnown(const QString& name);
    // The family's simulated bike; nullptr for a family that has none yet.
    static std::unique_ptr<SimulatedBikeFamily> make(const QString& name);
};

} // namespace gantrel::test::workbench
