#pragma once
// The user roles. Each role carries whether it is one of the maker's own staff roles.
//
// Header-only on purpose: the core helpers (a library below core) read roles too.
#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

namespace gantrel::core::auth {

// Declaration order is the ordinal.
enum class AuthRoles {
    BASIC,
    DEALER,
    OEM_PRODUCTION,
    OEM,
    VELKO_SERVICE,
    VELKO_PRODUCTION,
    VELKO_SUPERUSER,
};

struct AuthRolesRow
{
    AuthRoles value;
    std::string_view name;
    bool isInternal;
    std::string_view displayText;
};

inline constexpr std::array<AuthRolesRow, 7> kAuthRolesTable{{
    {AuthRoles::BASIC, "BASIC", false, "BASIC"},
    {AuthRoles::DEALER, "DEALER", false, "DEALER"},
    {AuthRoles::OEM_PRODUCTION, "OEM_PRODUCTION", false, "OEM_PRODUCTION"},
    {AuthRoles::OEM, "OEM", false, "OEM"},
    {AuthRoles::VELKO_SERVICE, "VELKO_SERVICE", true, "SERVICE"},
    {AuthRoles::VELKO_PRODUCTION, "VELKO_PRODUCTION", true, "VELKO_PRODUCTION"},
    {AuthRoles::VELKO_SUPERUSER, "VELKO_SUPERUSER", true, "SUPERUSER"},
}};

constexpr const AuthRolesRow &row(AuthRoles role)
{
    const auto index = static_cast<std::size_t>(role);
    return index < kAuthRolesTable.size() ? kAuthRolesTable[index] : kAuthRolesTable[0];
}

// Whether the role is one of the maker's own staff roles.
constexpr bool isInternal(AuthRoles role)
{
    return row(role).isInternal;
}

// The role's display text ("SERVICE" for VELKO_SERVICE).
inline QString toString(AuthRoles role)
{
    const std::string_view text = row(role).displayText;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace gantrel::core::auth
