/*
 * Decides what one module row of the selection shows and whether its box is ticked, working from
 * the arguments alone and keeping no state between calls. rowView carries the main path: it
 * derives presence and the version texts from the module's state, works out whether the image is
 * needed, then applies the conditions of the row's own kind. The remaining functions answer single
 * questions around it, such as the type to look up for an absent module or the colour after a
 * click.
 */
#include "core/controllers/quorra/QorBundleSelectionRules.h"

namespace gantrel::core::controllers {

using quorra::ModuleState;
using quorra::ModuleType;

bool QorBundleSelectionRules::isPresent(ModuleState state)
{
    return state == ModuleState::APP_CONNECTED || state == ModuleState::BL_CONNECTED
           || state == ModuleState::TEST_CONNECTED;
}

QString QorBundleSelectionRules::currentVersionText(ModuleState state, const QString& runningVersionText)
{
    if (!isPresent(state))
        return QString("");
    // With "1.2.3" running, an application shows "1.2.3"; a bootloader and a test firmware both
    // show "BL: 1.2.3".
    return state == ModuleState::APP_CONNECTED ? runningVersionText : QStringLiteral("BL: ") + runningVersionText;
}

quorra::DeviceRole QorBundleSelectionRules::roleOf(Row row)
{
    switch (row) {
    case Row::DISPLAY:
        return quorra::DeviceRole::DISPLAY;
    case Row::BATTERY:
        return quorra::DeviceRole::BATTERY;
    case Row::MOTOR:
        return quorra::DeviceRole::MOTOR;
    case Row::TS:
        return quorra::DeviceRole::TS;
    case Row::RANGE_EXTENDER:
        return quorra::DeviceRole::RANGE_EXTENDER;
    }
    return quorra::DeviceRole::NA;
}

ModuleType QorBundleSelectionRules::assumedType(Row row, bool forClick)
{
    switch (row) {
    case Row::DISPLAY:
        return ModuleType::GLIMRA_HUB;
    case Row::BATTERY:
        return ModuleType::VESSA430_S;
    case Row::MOTOR:
        return forClick ? ModuleType::MOTOR_G4 : ModuleType::MOTOR_F4;
    case Row::TS:
        return ModuleType::TORQUE_SENSOR;
    case Row::RANGE_EXTENDER:
        return ModuleType::VESSA_RE_240_P;
    }
    return ModuleType::NA;
}

bool QorBundleSelectionRules::canCustomize(auth::AuthRoles role)
{
    return role == auth::AuthRoles::VELKO_SUPERUSER || role == auth::AuthRoles::VELKO_PRODUCTION;
}

QorBundleSelectionRules::View QorBundleSelectionRules::rowView(const Input& in)
{
    View v;
    const bool present = isPresent(in.state);
    v.currentText = currentVersionText(in.state, in.runningVersionText);
    v.bundleText = in.entryVersionText.value_or(QString(""));
    // A module outside its application (bootloader, test firmware) always takes the image; in
    // its application only a newer one.
    const bool needsEntry = in.state != ModuleState::APP_CONNECTED
                            || (in.entryVersion && *in.entryVersion > in.runningVersion);
    // Once the row is edited its present tick wins over the rule, so a refresh caused by a state
    // change does not undo the user's choice.
    const auto preselect = [&](bool rule) { return in.edited ? in.selected : rule; };

    switch (in.row) {
    case Row::BATTERY:
    case Row::TS:
    case Row::RANGE_EXTENDER: {
        v.checkVisible = in.entry;
        if (!present || !in.entry) {
            v.checkEnabled = false;
            v.selected = false;
            v.arrowVisible = false;
        } else {
            v.checkEnabled = in.canCustomize;
            v.arrowVisible = true;
            v.selected = preselect(needsEntry);
        }
        if (in.row == Row::RANGE_EXTENDER) {
            // The whole row shows only for a range extender the bundle has an image for.
            v.rowVisible = present && in.entry;
            v.checkVisible = v.rowVisible;
        }
        break;
    }
    case Row::DISPLAY: {
        v.checkVisible = in.entry;
        // Reachability decides before presence: a reachable display that does not answer keeps a
        // usable box but starts unticked and without an arrow. An unreachable one loses all three,
        // even if it was edited.
        if (!in.displayReachable) {
            v.checkEnabled = false;
            v.selected = false;
            v.arrowVisible = false;
            break;
        }
        v.checkEnabled = in.canCustomize;
        if (present && in.entry) {
            v.arrowVisible = true;
            v.selected = preselect(needsEntry);
        } else {
            v.selected = false;
            v.arrowVisible = false;
        }
        break;
    }
    case Row::MOTOR: {
        v.checkVisible = in.entry;
        if (!in.canBeFlashed) {
            v.checkEnabled = false;
            v.selected = false;
            v.arrowVisible = false;
            break;
        }
        v.checkEnabled = in.canCustomize;
        v.arrowVisible = true;
        const bool appImage = in.entryVersion.has_value();
        // The second half covers a motor in its bootloader or test firmware, which takes the
        // application image whatever canBeUpdated says. A bundle holding no application image for
        // it leaves the decision to canBeUpdated alone.
        v.selected = preselect(in.canBeUpdated || (present && in.state != ModuleState::APP_CONNECTED && appImage));
        break;
    }
    }
    return v;
}

std::optional<bool> QorBundleSelectionRules::leftOutNewer(bool selected, std::optional<std::int64_t> imageVersion,
                                                          std::int64_t runningVersion)
{
    // Equal versions count as nothing newer. Image 6 over running 5 gives true when unticked and
    // false when ticked; image 5 over running 5 gives none.
    if (!imageVersion || *imageVersion <= runningVersion)
        return std::nullopt;
    return !selected;
}

bool QorBundleSelectionRules::motorDowngrade(bool motorSelected, ModuleState state,
                                             std::optional<std::int64_t> appVersion, std::int64_t runningVersion)
{
    // The state is tested because outside the application the running version belongs to other
    // firmware and cannot be compared with an application image. Running 120 against an image of
    // 100 is a downgrade, 100 against 100 is not.
    return motorSelected && state == ModuleState::APP_CONNECTED && appVersion && runningVersion > *appVersion;
}

} // namespace gantrel::core::controllers
