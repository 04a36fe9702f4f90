#pragma once
// One bus row of the CAN set-up dialog, as a family hands it in (MainDuties::canSetupRow): the
// row's name and texts, the bus configuration it serves, the roles that see it, and the system
// its "SET" binds. The dialog shows the rows in the order the families are installed.
#include "connectivity/CanConfig.h"
#include "core/auth/AuthRoles.h"

#include <QString>

#include <functional>
#include <memory>

namespace gantrel::connectivity {
class BoundCanUser;
}

namespace gantrel::core::controllers {

struct CanSetupRow
{
    // A bundle key under main_view.can_setup, with its English text.
    struct Text
    {
        const char* key = "";
        const char* english = "";
    };
    // The row's system: made on first use when `create` is set (so called off the UI thread,
    // since making it may scan for interfaces), else the one made already or nullptr (on the UI
    // thread, to show what the row is bound to).
    using SystemSource = std::function<std::shared_ptr<connectivity::BoundCanUser>(bool create)>;

    // Names the row's controls: "<key>CanCombo" (first letter in lower case), "set<Key>Can",
    // "create<Key>VCANInterface" and "create<Key>TCPSimulatorCANInterface".
    QString key;
    connectivity::CanConfig config = connectivity::CanConfig::NOT_DEFINED;
    Text title;   // the row's label
    Text bus;     // the bus on the creation buttons and in the TCP simulator's messages
    Text bound;   // after a SET; %1 is the interface
    Text refused; // a SET that bound nothing; %1 is the interface
    // Whether a user of the role sees the row.
    std::function<bool(auth::AuthRoles)> seenBy = [](auth::AuthRoles role) { return auth::isInternal(role); };
    // Empty: the row lists no interface and its SET does nothing.
    SystemSource system;
};

} // namespace gantrel::core::controllers
