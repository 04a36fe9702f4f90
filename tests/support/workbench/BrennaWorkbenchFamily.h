#pragma once
// The Brenna family on the workbench: a simulated Torvel unit plugged into the program's own
// device scanner (put in place before start-up), answering the read-out with made-up records,
// streaming live data, and restarting into its simulated bootloader on [5,1] (back into its
// application once the bootloader has an image).
#include "support/workbench/SimulatedBikeFamily.h"

#include <memory>

namespace gantrel::test::arvion {
class PluggedTorvelUnit;
}

namespace gantrel::test::workbench {

class BrennaWorkbenchFamily : public SimulatedBikeFamily
{
public:
    BrennaWorkbenchFamily();
    ~BrennaWorkbenchFamily() override;

    QStringList faultHelp() const override;
    QString checkFaults(const QStringList& faults) const override;
    bool prepare(const QStringList& faults, QString& error) override;
    bool attach(core::controllers::MainController& main, QString& error) override;
    bool isSettled(core::controllers::MainController& main) const override;
    QStringList report(core::controllers::MainController& main) const override;
    void detach() override;

private:
    QStringList m_faults;
    std::unique_ptr<arvion::PluggedTorvelUnit> m_unit;
};

} // namespace gantrel::test::workbench
