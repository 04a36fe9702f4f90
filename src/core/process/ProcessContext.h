#pragma once
// What processes and their reports need of the application, handed over by the main
// controller so that process code never links the windows: the device-model roots, the
// program's version, the current role and user, the recorded system language and country.
//
// The main controller installs the providers once at start (install); every process
// construction and every report header reads them through current(). Each provider may be
// empty: then its value is absent (no model, no user, no language), as before the
// application has made it. Providers run on the caller's thread and must be thread-safe.
#include "core/auth/AuthRoles.h"
#include "core/auth/User.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace gantrel::arvion::torvel { class Torvel; }
namespace gantrel::quorra { class QorSystem; }
namespace gantrel::kovanta { class KovantaSystem; }
namespace gantrel::core::data {
class QorBikeSource;
class TorvelRecordSource;
} // namespace gantrel::core::data

namespace gantrel::core::process {

class ProcessContext
{
public:
    // A text of a message bundle by key; none when the bundle has no such key.
    using TextLookup = std::function<std::optional<QString>(const QString& key)>;

    struct Providers
    {
        // The families' device-model roots (each made on first use), given by their main-window
        // duties.
        std::function<std::shared_ptr<arvion::torvel::Torvel>()> torvel;
        std::function<std::shared_ptr<quorra::QorSystem>()> qorSystem;
        std::function<std::shared_ptr<kovanta::KovantaSystem>()> kovantaSystem;
        // MainController::getUser.
        std::function<std::optional<auth::User>()> user;
        // ServiceGantrelApp::getGantrelRawVersion, getGantrelVersion, getRole.
        std::function<qint64()> rawVersion;
        std::function<QString()> version;
        std::function<auth::AuthRoles()> role;
        // The system language and country as the shell has recorded them; none while unrecorded.
        std::function<std::optional<QString>()> systemLanguage;
        std::function<std::optional<QString>()> systemCountry;
        // The Torvel unit's start of live data for the named requester: the pending answer of
        // the request. Without it, a start fails (false).
        std::function<std::future<bool>(const QString& requester)> startTorvelLiveData;
        // The live Quorra bike as the bike report reads it. Without it every module counts as
        // never heard of.
        std::function<std::shared_ptr<data::QorBikeSource>()> qorBikeSource;
        // The live Torvel unit's records as the Brenna bike block reads them. Without it every
        // record is absent.
        std::function<std::shared_ptr<data::TorvelRecordSource>()> torvelRecordSource;
        // The core bundle of the user's language at the time of the call (errors keep the one
        // of their construction). Without it no key has a text.
        std::function<TextLookup()> coreBundle;
        // The Brenna duties' startSendingBreHeartBeat and stopSendingBreHeartBeat: the tool's USB
        // heart-beat to the Torvel unit during its user calibration. Without them nothing is sent.
        std::function<void()> startBreHeartBeat;
        std::function<void()> stopBreHeartBeat;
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
};

} // namespace gantrel::core::process
