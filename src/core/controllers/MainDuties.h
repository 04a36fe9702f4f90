#pragma once
// A family's share of the main window, made by the family (Family::makeMainDuties) and owned by
// the main controller, which calls these hooks at the points of its life cycle: binding the view,
// laying it out (where a family also starts to follow its system's connection), the family being
// loaded, the program's end. Device-model roots are given to the controller by the duties'
// constructor; the family's process context is installed by the duties themselves
// (installProcessContext). UI thread, except where noted.

#include "core/auth/AuthRoles.h"
#include "core/controllers/CanSetupRow.h"
#include "core/helpers/ProductFamily.h"
#include "core/remote/RemoteBike.h"

#include <optional>

class QWidget;

namespace gantrel::core::controllers {

class BaseController;
class MainWindowDialogs;

class MainDuties
{
public:
    virtual ~MainDuties() = default;

    virtual helpers::ProductFamily family() const = 0;
    // The family's controls of the main view (at each load of the view).
    virtual void bindView(QWidget* root) { (void)root; }
    // At each layout of the main view, after its dialogs were made.
    virtual void onLayOut(auth::AuthRoles role) { (void)role; }
    // At each layout, after the main window's shared dialogs were made: the family's own
    // dialogs over the same root stack (MainWindowDialogs::rootStack) and what it shows in the
    // shared ones.
    virtual void connectDialogs(MainWindowDialogs& dialogs) { (void)dialogs; }
    // At the end of each layout: follow the family's system and report its connection to the
    // main controller (addConnectedSystem / removeConnectedSystem, on the UI thread).
    virtual void watchSystem() {}
    // After the family was loaded with its system connected.
    virtual void handleFamilyLoaded() {}
    // Whether a job of the family keeps window-wide alerts away now (any thread).
    virtual bool blocksGlobalAlert() const { return false; }
    // Installs the family's process context, what its processes read of its devices (once, at
    // construction of the main controller; providers must answer nothing once the controller is
    // gone).
    virtual void installProcessContext() {}
    // Back to no family process context installed (at the main controller's end, after its
    // providers were cut off).
    virtual void removeProcessContext() {}
    // At a controller's initialize: fills the family's device references where the controller
    // has them (derives from the family's refs class); other controllers are left alone.
    virtual void fillDeviceRefs(BaseController& controller) { (void)controller; }
    // The family's bus row of the CAN set-up dialog, if it has one (once, when the dialog's
    // controller is made).
    virtual std::optional<CanSetupRow> canSetupRow() { return std::nullopt; }
    // The bike remote support hands to the supporter, if the family offers remote support.
    virtual std::optional<remote::RemoteBike> remoteSupportBike() { return std::nullopt; }
    // At the program's end: drop subscriptions on the device models, stop and join workers.
    virtual void shutdown() {}
};

} // namespace gantrel::core::controllers
