#pragma once
// What processes and their reports need of the application, handed over by the main
// controller so that process code never links the windows: the program's version, the current
// role and user, the recorded system language and country, the core bundle. What a family's
// processes read of its devices is in the family's own context (in its process folder),
// installed by its main-window duties.
//
// The main controller installs the providers once at start (install); every report header
// reads them through current(). Each provider may be empty: then its value is absent (no user,
// no language), as before the application has made it. Providers run on the caller's thread
// and must be thread-safe.
#include "core/auth/AuthRoles.h"
#include "core/auth/User.h"

#include <QString>

#include <functional>
#include <optional>

namespace gantrel::core::process {

template <class Providers>
class ProvidersSlot;

class ProcessContext
{
public:
    // A text of a message bundle by key; none when the bundle has no such key.
    using TextLookup = std::function<std::optional<QString>(const QString& key)>;

    struct Providers
    {
        // MainController::getUser.
        std::function<std::optional<auth::User>()> user;
        // ServiceGantrelApp::getGantrelRawVersion, getGantrelVersion, getRole.
        std::function<qint64()> rawVersion;
        std::function<QString()> version;
        std::function<auth::AuthRoles()> role;
        // The system language and country as the shell has recorded them; none while unrecorded.
        std::function<std::optional<QString>()> systemLanguage;
        std::function<std::optional<QString>()> systemCountry;
        // The core bundle of the user's language at the time of the call (errors keep the one
        // of their construction). Without it no key has a text.
        std::function<TextLookup()> coreBundle;
    };

    ProcessContext() = delete;

    // Replaces the installed providers.
    static void install(Providers providers);
    // A copy of the installed providers (empty ones before install).
    static Providers current();
    // The installed core bundle's lookup as it is now; empty when none is installed.
    static TextLookup coreTexts();
    // Tests: back to nothing installed.
    static void resetForTesting();

private:
    static ProvidersSlot<Providers>& slot();
};

} // namespace gantrel::core::process
