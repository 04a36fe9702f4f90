#pragma once
// What a drive-system family brings to the workbench: its simulated bike, the made-up key
// material the bike and the program share, and how the bike is attached to the running main
// window. A family with a simulated bike implements this and registers it in
// SimulatedBikeFamilies.
#include "core/helpers/ProductFamily.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace gantrel::core::controllers {
class MainController;
}

namespace gantrel::test::workbench {

class SimulatedBikeFamily
{
public:
    virtual ~SimulatedBikeFamily() = default;

    // The faults the family's bike can play, one help line each.
    virtual QStringList faultHelp() const = 0;
    // Empty when the faults are all known, else what is wrong.
    virtual QString checkFaults(const QStringList& faults) const = 0;

    // The families the edition lists for this bike, set once the edition is set up (empty: the
    // edition's own list).
    virtual QList<core::helpers::ProductFamily> listedFamilies() const { return {}; }
    // Before the program starts up: key material, deployment settings and whatever the start-up
    // picks up (the CAN registry). False with `error` set when it cannot be made.
    virtual bool prepare(const QStringList& faults, QString& error) = 0;
    // Once the main window runs (UI thread): starts the simulated bike and binds the program's
    // device model to it. False with `error` set.
    virtual bool attach(core::controllers::MainController& main, QString& error) = 0;
    // Whether every simulated module is in its application as the program sees it, and the
    // window shows the page the report reads.
    virtual bool isSettled(core::controllers::MainController& main) const = 0;
    // The report's lines: each module's state as the program sees it, the page shown and what
    // the report reads from it.
    virtual QStringList report(core::controllers::MainController& main) const = 0;
    // Takes the simulated bike off the bus as a dropped simulator connection does (the
    // program's interface stays), and puts the same bike back. False where the family cannot.
    virtual bool dropBike() { return false; }
    virtual bool returnBike(QString& error)
    {
        error = QStringLiteral("this family's bike cannot be taken off the bus");
        return false;
    }
    // Stops the simulated bike (before the program's objects go).
    virtual void detach() = 0;
};

} // namespace gantrel::test::workbench
