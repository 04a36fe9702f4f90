#include "core/process/quorra/FWUpdate/QorFlashPlan.h"

namespace gantrel::core::process::FWUpdate {

namespace {

using Image = QorFlashPlan::Image;
using Input = QorFlashPlan::Input;
using Kind = QorFlashPlan::Kind;
using Step = QorFlashPlan::Step;
using Steps = std::vector<Step>;

double sizeOf(const std::optional<Image>& image)
{
    return image ? image->size : 0;
}

Step write(Kind kind, double offset, double weight, bool last = true, bool commitCheck = false)
{
    return Step{kind, offset, weight, last, commitCheck};
}

// The bundle's application is not newer than the one the module runs.
bool appIsCurrent(const Input& in)
{
    return in.appConnected && in.app && in.app->version <= in.firmwareVersion;
}

// No firmware for the module's type: an automatic run passes over the module.
Steps noFirmware(const Input& in)
{
    return {{in.automatic ? Kind::LEAVE : Kind::REFUSE_NO_FIRMWARE}};
}

// The bootloader the module reported is older than the bundle's.
bool olderBootloader(const Input& in)
{
    return in.bootloader && in.bootloaderVersion && *in.bootloaderVersion < in.bootloader->version;
}

// The course towards an application write of the motor and the modules written over CAN alone:
// a running bootloader updater with no bootloader image is tested first; with all three images
// the bootloader's version is read before the rest is chosen; without an application there is
// nothing to write. True when the steps end there.
bool beforeApplication(const Input& in, Steps& s)
{
    if (in.inUpdater && !in.bootloader)
        s.push_back({Kind::TEST_BOOTLOADER});
    if (in.bootloader && in.updater && in.app) {
        s.push_back({Kind::READ_BOOTLOADER});
        return true;
    }
    if (!in.app) {
        s.push_back({Kind::SKIP});
        return true;
    }
    return false;
}

// The application as the module's one image written.
void writeApplication(Steps& s, double weight)
{
    s.push_back({Kind::ONGOING});
    s.push_back(write(Kind::WRITE_APP, 0, weight));
    s.push_back({Kind::PASS});
}

Steps motor(const Input& in)
{
    if (!in.hasFirmware)
        return noFirmware(in);
    const auto& app = in.app;
    const auto& bl = in.bootloader;
    const auto& blu = in.updater;
    const bool confirm = in.askBeforeBootloaderWrite && !in.confirmationAsked;
    Steps s;
    if (in.bootloaderRead) {
        // All three images: an older bootloader is replaced through the updater first.
        if (!olderBootloader(in)) {
            writeApplication(s, sizeOf(app) / sizeOf(app));
            return s;
        }
        const double total = sizeOf(app) + sizeOf(blu) + sizeOf(bl);
        const double updater = sizeOf(blu) / total;
        const double bootloader = sizeOf(bl) / total;
        s.push_back({Kind::ONGOING});
        if (confirm)
            s.push_back({Kind::CONFIRM});
        s.push_back(write(Kind::WRITE_UPDATER, 0, updater, false));
        s.push_back(write(Kind::WRITE_BOOTLOADER, updater, bootloader, false, in.askBeforeBootloaderWrite));
        s.push_back(write(Kind::WRITE_APP, updater + bootloader, sizeOf(app) / total));
        s.push_back({Kind::PASS});
        return s;
    }
    if (bl && !app && !blu) {
        // A bootloader alone goes in through the bootloader updater the motor runs.
        if (!in.inUpdater)
            s.push_back({Kind::START_UPDATER});
        s.push_back({Kind::ONGOING});
        if (confirm)
            s.push_back({Kind::CONFIRM});
        s.push_back(write(Kind::WRITE_BOOTLOADER, 0, sizeOf(bl) / sizeOf(bl)));
        s.push_back({Kind::PASS});
        return s;
    }
    if (blu && !app && !bl)
        return {{Kind::ONGOING}, write(Kind::WRITE_UPDATER, 0, sizeOf(blu) / sizeOf(blu)), {Kind::PASS}};
    if (in.automatic && !(in.canBeUpdated || (!in.appConnected && app)))
        return {{Kind::LEAVE}};
    if (!beforeApplication(in, s))
        writeApplication(s, sizeOf(app) / sizeOf(app));
    return s;
}

// The battery, the range extender and the torque sensor: only their application is written; a
// newer bootloader in the bundle only takes its share of the progress.
Steps canModule(const Input& in)
{
    if (!in.hasFirmware)
        return noFirmware(in);
    const auto& app = in.app;
    const auto& bl = in.bootloader;
    const auto& blu = in.updater;
    Steps s;
    double total = sizeOf(app);
    if (in.bootloaderRead) {
        if (olderBootloader(in))
            total = sizeOf(app) + sizeOf(blu) + sizeOf(bl);
    } else {
        if (bl && !app && !blu) {
            if (!in.inUpdater)
                s.push_back({Kind::AWAIT_UPDATER});
            s.push_back({Kind::SKIP});
            return s;
        }
        if (blu && !app && !bl)
            return {{Kind::SKIP}};
        if (in.automatic && appIsCurrent(in))
            return {{Kind::LEAVE}};
        if (beforeApplication(in, s))
            return s;
    }
    writeApplication(s, sizeOf(app) / total);
    return s;
}

// The display is always brought into its serial bootloader first: the version that bootloader
// reports decides whether the bootloader package is written.
Steps display(const Input& in)
{
    if (!in.typeKnown)
        return {{Kind::REFUSE_UNKNOWN_TYPE}};
    if (!in.hasFirmware)
        return noFirmware(in);
    if (!in.bootloaderRead) {
        if (in.automatic && appIsCurrent(in))
            return {{Kind::LEAVE}};
        return {{Kind::ONGOING}, {Kind::READ_BOOTLOADER}};
    }
    const auto& app = in.app;
    const auto& bl = in.bootloader;
    const auto& v = in.bootloaderVersion;
    const bool writeBootloader = bl && v && *v >= 1 && *v < bl->version;
    const bool writeApp = app.has_value();
    if (!writeBootloader && !writeApp)
        return {{Kind::SKIP}, {Kind::RESTART_APPLICATION}};
    const double total = (writeBootloader ? sizeOf(bl) : 0) + (writeApp ? sizeOf(app) : 0);
    Steps s{{Kind::ONGOING}};
    double offset = 0;
    if (writeBootloader) {
        offset = sizeOf(bl) / total;
        s.push_back(write(Kind::WRITE_BOOTLOADER, 0, offset, !writeApp));
        s.push_back({Kind::AWAIT_RETURN});
        if (!writeApp)
            s.push_back({Kind::PASS});
    }
    if (writeApp) {
        s.push_back(write(Kind::WRITE_APP, offset, sizeOf(app) / total));
        s.push_back({Kind::PASS});
        s.push_back({Kind::AWAIT_RETURN});
    }
    return s;
}

} // namespace

std::vector<QorFlashPlan::Step> QorFlashPlan::steps(const Input& in)
{
    switch (in.role) {
    case quorra::DeviceRole::DISPLAY:
        return display(in);
    case quorra::DeviceRole::MOTOR:
        return motor(in);
    default:
        return canModule(in);
    }
}

} // namespace gantrel::core::process::FWUpdate
