#include "core/controllers/quorra/QorBundleCardRules.h"

#include "quorra/FirmwareBundle.h"

namespace gantrel::core::controllers {

QorBundleCardRules::Card QorBundleCardRules::online(const quorra::FirmwareBundle* bundle)
{
    if (bundle == nullptr)
        return {};
    if (!bundle->isValid() || bundle->isNotCompatible())
        return {bundle->isNotCompatible() ? Message::ONLINE_NOT_COMPATIBLE : Message::ONLINE_NOT_DOWNLOADED, true,
                false, false};
    // The published bundle is offered to every role, forbidden motor firmware or not.
    return {Message::LAST_CHECKED, false, true, true};
}

QorBundleCardRules::Card QorBundleCardRules::local(const quorra::FirmwareBundle& bundle, auth::AuthRoles role)
{
    const bool restricted = bundle.isForbidden() && (role == auth::AuthRoles::DEALER || role == auth::AuthRoles::BASIC);
    if (bundle.isNotCompatible() || restricted)
        return {Message::LOCAL_NOT_COMPATIBLE, true, false, false};
    if (!bundle.isValid())
        return {Message::LOCAL_NOT_VALID, true, false, false};
    return {Message::PATH, false, true, true};
}

const char* QorBundleCardRules::key(Message message)
{
    switch (message) {
    case Message::ONLINE_NOT_DOWNLOADED:
        return "qor_fw_bundle_upd.online_not_downloaded";
    case Message::ONLINE_NOT_COMPATIBLE:
        return "qor_fw_bundle_upd.online_not_compatible";
    case Message::LOCAL_NOT_VALID:
        return "qor_fw_bundle_upd.local_not_valid";
    case Message::LOCAL_NOT_COMPATIBLE:
        return "qor_fw_bundle_upd.local_not_compatible";
    default:
        return "";
    }
}

} // namespace gantrel::core::controllers
