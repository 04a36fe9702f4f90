#pragma once
// The logged-in user: login name, display name, role and numeric login id.

#include "core/auth/AuthRoles.h"

#include <QString>

namespace gantrel::core::auth {

struct User
{
    QString name;
    QString displayName;
    AuthRoles role = AuthRoles::BASIC;
    qint64 loginId = 0;

    // The BASIC edition's fixed user: empty texts, role BASIC, login id 0.
    static User basicUser() { return User{}; }
    bool operator==(const User&) const = default;
};

} // namespace gantrel::core::auth
