#pragma once
// How the module rows of the bundle update window's selection are filled: which version texts a
// row shows, whether its check box is visible, usable and ticked, whether the arrow shows, and,
// for the range extender, whether the row shows at all. Also the module types assumed for absent
// modules, the colour of a row's current version after a click and the motor downgrade flag of a
// start. Plain rules over plain inputs; the window gathers the inputs from modules and bundle.
#include "core/auth/AuthRoles.h"
#include "quorra/DeviceRole.h"
#include "quorra/ModuleState.h"
#include "quorra/ModuleType.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::core::controllers {

class QorBundleSelectionRules
{
public:
    // The rows, in the grid's order.
    enum class Row { DISPLAY, BATTERY, MOTOR, TS, RANGE_EXTENDER };

    struct Input
    {
        Row row = Row::BATTERY;
        // The user may change the check boxes (canCustomize).
        bool canCustomize = false;
        // The technician clicked this row's check box since the bundle was chosen; the box is
        // then kept as it is (`selected` below) unless the row cannot be flashed at all.
        bool edited = false;
        bool selected = false;
        quorra::ModuleState state = quorra::ModuleState::DISCONNECTED;
        // The module's running firmware (application or bootloader), as the heart-beats tell.
        QString runningVersionText;
        std::int64_t runningVersion = 0;
        // The bundle's image of the row: the application image of the row's module type; for the
        // motor the module firmware (`entry` = any image) and its application image.
        bool entry = false;
        std::optional<QString> entryVersionText;
        std::optional<std::int64_t> entryVersion;
        // Display: its serial bootloader is reachable, or the bike is connected through the
        // display's own USB link.
        bool displayReachable = false;
        // Motor: QuorraModule::canBeFlashedWith / canBeUpdatedWith with the bundle.
        bool canBeFlashed = false;
        bool canBeUpdated = false;
    };

    struct View
    {
        QString currentText;
        QString bundleText;
        bool checkVisible = false;
        bool checkEnabled = false;
        bool selected = false;
        bool arrowVisible = false;
        // Only the range extender's row (with the flashing grid's label) is ever hidden.
        bool rowVisible = true;

        friend bool operator==(const View&, const View&) = default;
    };

    static View rowView(const Input& input);

    // APP_CONNECTED, BL_CONNECTED and TEST_CONNECTED answer.
    static bool isPresent(quorra::ModuleState state);
    // "BL: " before the running version outside the application; empty for an absent module.
    static QString currentVersionText(quorra::ModuleState state, const QString& runningVersionText);
    static quorra::DeviceRole roleOf(Row row);
    // The type taken for an absent module: on a refresh the motor counts as MOTOR_F4, on a click
    // as MOTOR_G4.
    static quorra::ModuleType assumedType(Row row, bool forClick);
    // VELKO_SUPERUSER and VELKO_PRODUCTION choose the modules of a run.
    static bool canCustomize(auth::AuthRoles role);

    // After a click: true (red) when a newer image is now left out, false (black) when it is now
    // ticked, none when the bundle holds nothing newer (the colour stays).
    static std::optional<bool> leftOutNewer(bool selected, std::optional<std::int64_t> imageVersion,
                                            std::int64_t runningVersion);
    // A ticked motor running a newer application than the bundle's is downgraded.
    static bool motorDowngrade(bool motorSelected, quorra::ModuleState state, std::optional<std::int64_t> appVersion,
                               std::int64_t runningVersion);
};

} // namespace gantrel::core::controllers
