#pragma once
// What the two source cards of the bundle update window show for the bundle they hold: the
// message of the card's bottom line (and whether it is red), whether the version shows, and
// whether the card is offered (clickable, highlighted on hover). The online card refuses a
// bundle that is invalid or outside the supported index versions; the local card also refuses
// forbidden motor firmware to dealers and basic users.
#include "core/auth/AuthRoles.h"

namespace gantrel::quorra {
class FirmwareBundle;
}

namespace gantrel::core::controllers {

class QorBundleCardRules
{
public:
    enum class Message {
        NONE,                  // the line is empty (a check is running)
        LAST_CHECKED,          // "Last checked: " + the bundle's time
        PATH,                  // the chosen file's path
        ONLINE_NOT_DOWNLOADED, // qor_fw_bundle_upd.online_not_downloaded
        ONLINE_NOT_COMPATIBLE, // qor_fw_bundle_upd.online_not_compatible
        LOCAL_NOT_VALID,       // qor_fw_bundle_upd.local_not_valid
        LOCAL_NOT_COMPATIBLE,  // qor_fw_bundle_upd.local_not_compatible
    };

    struct Card
    {
        Message message = Message::NONE;
        bool red = false;
        bool versionShown = false;
        bool offered = false;

        friend bool operator==(const Card&, const Card&) = default;
    };

    // nullptr: no bundle (the card is cleared while a check runs).
    static Card online(const quorra::FirmwareBundle* bundle);
    static Card local(const quorra::FirmwareBundle& bundle, auth::AuthRoles role);
    // The bundle key of a message; empty for NONE, LAST_CHECKED and PATH.
    static const char* key(Message message);
};

} // namespace gantrel::core::controllers
