/*
 * Answers the update window's questions about what may be chosen, as fixed lists and stateless
 * rules over the module type, the image type and the role.
 */
#include "core/controllers/quorra/QorFirmwareUpdateOptions.h"

namespace gantrel::core::controllers {

using quorra::FirmwareType;
using quorra::ModuleType;

const std::vector<ModuleType>& QorFirmwareUpdateOptions::moduleChoices()
{
    // Built once, on first use. MOTOR_G4 stands first and is therefore what the window selects at
    // its start.
    static const std::vector<ModuleType> choices{
        ModuleType::MOTOR_G4,       ModuleType::GLIMRA_HUB,      ModuleType::HARTH_HUB,      ModuleType::VESSA430_S,
        ModuleType::TORQUE_SENSOR,  ModuleType::MOTOR_F4,        ModuleType::VESSA480_C,     ModuleType::VESSA480_P,
        ModuleType::VESSA_RE_240_P, ModuleType::TORQUE_SENSOR_1, ModuleType::TORQUE_SENSOR_2};
    return choices;
}

const std::vector<FirmwareType>& QorFirmwareUpdateOptions::firmwareTypeChoices()
{
    static const std::vector<FirmwareType> choices{FirmwareType::APP, FirmwareType::BOOTLOADER,
                                                   FirmwareType::BOOTLOADER_UPDATER};
    return choices;
}

bool QorFirmwareUpdateOptions::isHub(std::optional<ModuleType> module)
{
    // An empty optional equals no module type, so no choice counts as not a hub, and fileExtension
    // then gives "bin".
    return module == ModuleType::GLIMRA_HUB || module == ModuleType::HARTH_HUB;
}

bool QorFirmwareUpdateOptions::typeChooserShown(auth::AuthRoles role, std::optional<ModuleType> module)
{
    return role == auth::AuthRoles::VELKO_SUPERUSER && !isHub(module);
}

bool QorFirmwareUpdateOptions::downgradeUsable(std::optional<ModuleType> module, FirmwareType type)
{
    // MOTOR_F4 with APP gives true; the same motor with BOOTLOADER gives false, and so does
    // TORQUE_SENSOR with APP.
    return (module == ModuleType::MOTOR_G4 || module == ModuleType::MOTOR_F4) && type == FirmwareType::APP;
}

QString QorFirmwareUpdateOptions::fileExtension(std::optional<ModuleType> module)
{
    return isHub(module) ? QStringLiteral("zip") : QStringLiteral("bin");
}

} // namespace gantrel::core::controllers
