#pragma once
// The choice of which images a Quorra module step writes, and from which state of the module: a
// plain function of the module's bundle entry, of the run's flags and of what the module reports,
// giving the ordered steps the updater takes. The updater does the waits, restarts and writes;
// where the choice needs the version of the module's bootloader, the steps end in READ_BOOTLOADER
// and the updater asks again with the version it read.
#include "quorra/DeviceRole.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::core::process::FWUpdate {

class QorFlashPlan
{
public:
    QorFlashPlan() = delete;

    // One image of the module's bundle entry.
    struct Image
    {
        std::int64_t version = 0;
        // In bytes: a module's progress is shared out among its images by size.
        double size = 0;
    };

    struct Input
    {
        // DISPLAY, MOTOR, or one of the modules written over CAN alone (BATTERY, TS, RANGE_EXTENDER).
        quorra::DeviceRole role = quorra::DeviceRole::NA;
        // A whole-bundle run: a module with nothing newer in the bundle is left alone.
        bool automatic = false;
        // The technician is asked once a run before the motor's bootloader is written.
        bool askBeforeBootloaderWrite = false;
        bool confirmationAsked = false;
        // The module reported its type; the display is refused without one.
        bool typeKnown = true;
        // The bundle holds firmware for the module's type; these are its images.
        bool hasFirmware = false;
        std::optional<Image> updater{};
        std::optional<Image> bootloader{};
        std::optional<Image> app{};
        // What the module reports: running its application, its raw firmware version, its
        // bootloader updater running (status BL_UPDATER), and the motor's own verdict on the
        // bundle (QuorraModule::canBeUpdatedWith).
        bool appConnected = false;
        std::int64_t firmwareVersion = 0;
        bool inUpdater = false;
        bool canBeUpdated = false;
        // Set once READ_BOOTLOADER ran: the version the module reported in its bootloader (none
        // when the display reported none).
        bool bootloaderRead = false;
        std::optional<std::int64_t> bootloaderVersion{};
    };

    enum class Kind {
        // Ends the step with the module's result left as it is.
        LEAVE,
        // Ends the step: the bundle has no firmware for the module's type (its error, SKIPPED).
        REFUSE_NO_FIRMWARE,
        // Ends the step: the display did not report its type (its error, SKIPPED).
        REFUSE_UNKNOWN_TYPE,
        // The result SKIPPED; only RESTART_APPLICATION may follow.
        SKIP,
        // The motor restarted into its application and up to three heart-beats awaited for its
        // bootloader updater; its error when none runs.
        START_UPDATER,
        // One heart-beat awaited for the module's bootloader updater; its error when none runs.
        AWAIT_UPDATER,
        // The bootloader updater runs and no bootloader is written: the bootloader is tested (its
        // error when it is corrupted), the module restarted into it and one heart-beat awaited.
        TEST_BOOTLOADER,
        // The module brought into its bootloader and that bootloader's version read; the rest is
        // chosen again with it.
        READ_BOOTLOADER,
        // The result ONGOING.
        ONGOING,
        // The technician's answer to the bootloader write, then the battery check.
        CONFIRM,
        WRITE_UPDATER,
        WRITE_BOOTLOADER,
        WRITE_APP,
        // A wait for the module's return that does not decide its result.
        AWAIT_RETURN,
        // The module restarted into its application.
        RESTART_APPLICATION,
        // The result PASSED.
        PASS,
    };

    struct Step
    {
        Kind kind = Kind::LEAVE;
        // A write's place in the module's progress: the share before the image and the image's
        // own share; whether it is the module's last image (a write followed by another does not
        // report the module's end); whether the commit of a bootloader waits for the battery check.
        double offset = 0;
        double weight = 0;
        bool last = true;
        bool commitCheck = false;
    };

    // The steps for the module from where the input stands.
    static std::vector<Step> steps(const Input& in);
};

} // namespace gantrel::core::process::FWUpdate
