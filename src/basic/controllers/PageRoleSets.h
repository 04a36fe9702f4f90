#pragma once
// The role lists the families' page tables share (which roles see a page).

#include "core/auth/AuthRoles.h"

#include <QList>

namespace gantrel::basic::controllers {

struct PageRoleSets
{
    using Roles = QList<core::auth::AuthRoles>;
    static inline const Roles A{core::auth::AuthRoles::BASIC,
                                core::auth::AuthRoles::DEALER,
                                core::auth::AuthRoles::OEM,
                                core::auth::AuthRoles::OEM_PRODUCTION,
                                core::auth::AuthRoles::VELKO_SUPERUSER,
                                core::auth::AuthRoles::VELKO_SERVICE};
    static inline const Roles B{core::auth::AuthRoles::BASIC,
                                core::auth::AuthRoles::OEM,
                                core::auth::AuthRoles::OEM_PRODUCTION,
                                core::auth::AuthRoles::DEALER,
                                core::auth::AuthRoles::VELKO_PRODUCTION,
                                core::auth::AuthRoles::VELKO_SUPERUSER,
                                core::auth::AuthRoles::VELKO_SERVICE};
    static inline const Roles C{core::auth::AuthRoles::BASIC, core::auth::AuthRoles::OEM_PRODUCTION,
                                core::auth::AuthRoles::VELKO_SUPERUSER};
    static inline const Roles D{core::auth::AuthRoles::BASIC, core::auth::AuthRoles::OEM,
                                core::auth::AuthRoles::VELKO_PRODUCTION, core::auth::AuthRoles::VELKO_SUPERUSER,
                                core::auth::AuthRoles::VELKO_SERVICE};
};

} // namespace gantrel::basic::controllers
