#pragma once
// One row of a family's side-menu page table: the page controller's registry name, its title
// key and icon, its page flags, the roles that may see it, and what makes the row special to
// the main window (if anything).

#include "core/auth/AuthRoles.h"

#include <QList>

namespace gantrel::core {

struct PageRow
{
    // What the edition does with a row beyond showing it.
    enum Special {
        PLAIN = 0,
        UPDATE_NOTICE = 1, // takes the notice that a firmware update is available
        CALIBRATION = 2,   // the page the calibration window returns to
    };

    const char* controllerClass;
    const char* titleKey;
    const char* icon;
    int flags;
    QList<auth::AuthRoles> roles;
    Special special = PLAIN;
};

} // namespace gantrel::core
