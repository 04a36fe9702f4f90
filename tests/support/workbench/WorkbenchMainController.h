#pragma once
// The BASIC edition's main controller with a logged-in user of the role the workbench was
// started as; everything else is the edition's own.
#include "basic/BasicMainController.h"

namespace gantrel::test::workbench {

class WorkbenchMainController : public basic::BasicMainController
{
public:
    explicit WorkbenchMainController(core::auth::AuthRoles role) : m_userRole(role) {}

    core::auth::User getLoggedInUser() const override
    {
        core::auth::User user;
        user.name = QStringLiteral("workbench");
        user.role = m_userRole;
        return user;
    }

private:
    const core::auth::AuthRoles m_userRole;
};

} // namespace gantrel::test::workbench
