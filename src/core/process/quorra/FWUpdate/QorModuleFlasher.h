#pragma once
// Writes the images of one module step of a Quorra firmware update along the step's flash plan.
#include "core/process/quorra/FWUpdate/QorFlashPlan.h"
#include "quorra/DeviceRole.h"
#include "quorra/DeviceStatus.h"
#include "quorra/FirmwareBundle.h"

#include <QByteArray>

#include <optional>

namespace gantrel::quorra {
class QuorraModule;
} // namespace gantrel::quorra

namespace gantrel::core::process::FWUpdate {

class QorFWUpdater;

// The display, the motor (with its downgrade actions), and the battery, range extender and
// torque sensor. Made for one module step on the run's worker; works on the updater's modules,
// latches, flags and results, and reports through it.
class QorModuleFlasher
{
public:
    explicit QorModuleFlasher(QorFWUpdater& updater);

    void flashDisplay();
    // The motor's images; the restore after a deletion of its configuration flash is the caller's.
    void flashMotorSteps();
    // Battery, range extender and torque sensor share one design.
    void flashCanModule(quorra::DeviceRole role);
    // Saves the motor's stored parameters and has it delete its configuration flash before an
    // older application is written; false after PRE_DOWNGRADE_ACTIONS_FAILED.
    bool handlePreDowngrade();
    // Writes the saved parameters back into the motor; POST_DOWNGRADE_ACTIONS_FAILED on failure.
    void handlePostDowngrade();

    // An entry's image; empty when the entry or its image is missing.
    static QByteArray imageOf(const std::optional<quorra::FirmwareBundle::FirmwareEntry>& entry);
    static bool hasStatus(const quorra::QuorraModule& module, quorra::DeviceStatus status);

private:
    class ProgressRelay;

    // What the choice of images looks at: the run's flags, the module's images in the bundle
    // (none without firmware for its type) and what the module reports now.
    QorFlashPlan::Input planInput(quorra::DeviceRole role, const quorra::FirmwareBundle::ModuleFirmware* firmware,
                                  const quorra::QuorraModule& module) const;
    // The technician's answer to the motor's bootloader write, then the battery check; false on
    // a no, no answer or a stop.
    bool confirmBootloaderWrite();
    // Waits (restarting it twice) for the motor's bootloader updater; false when none runs.
    bool awaitMotorUpdater();
    void followUpTorqueSensor();
    // The display's serial bootloader, awaited until it is connected or a stop is requested.
    bool awaitDisplayBootloader(bool announce);

    QorFWUpdater& m_updater;
};

} // namespace gantrel::core::process::FWUpdate
