#pragma once
// The choices of the Quorra single-module update window as plain rules: which module types and
// image types it offers, who sees the image-type chooser, when a downgrade may be asked for and
// which file kind a module's image comes in.
#include "core/auth/AuthRoles.h"
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"

#include <QString>

#include <optional>
#include <vector>

namespace gantrel::core::controllers {

class QorFirmwareUpdateOptions
{
public:
    // Offered module types, in chooser order.
    static const std::vector<quorra::ModuleType>& moduleChoices();
    // Offered image types, in chooser order (the first is the default).
    static const std::vector<quorra::FirmwareType>& firmwareTypeChoices();

    // Only the superuser picks the image type; the hubs take a package, so no type is chosen.
    static bool typeChooserShown(auth::AuthRoles role, std::optional<quorra::ModuleType> module);
    // A downgrade is possible for the motors' application only.
    static bool downgradeUsable(std::optional<quorra::ModuleType> module, quorra::FirmwareType type);
    // "zip" for the hubs, "bin" otherwise (also without a module).
    static QString fileExtension(std::optional<quorra::ModuleType> module);
    static bool isHub(std::optional<quorra::ModuleType> module);
};

} // namespace gantrel::core::controllers
