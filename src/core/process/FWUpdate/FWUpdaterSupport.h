#pragma once
// Pieces the family firmware updaters share: the texts of their enumeration constants, of the
// module results and of caught exceptions, the end hooks of a run (end state, error print, way
// back to idle), the upload of a run's report, the release of the run flag at the end of
// goToIdle, and the bookkeeping of the per-module results map. The maps stay in the updaters,
// guarded by their own locks; the callers hold those locks around these calls.
#include "core/process/ProcessError.h"
#include "core/process/ProcessReportUpload.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace gantrel::utility {
class OutputConsole;
}

namespace gantrel::core::process::FWUpdate {

class FWUpdaterSupport
{
public:
    FWUpdaterSupport() = delete;

    // Clears a run flag when it goes out of scope, whichever way the scope is left.
    class ActiveRelease
    {
    public:
        explicit ActiveRelease(std::atomic<bool>& active) : m_active(active) {}
        ~ActiveRelease() { m_active.store(false); }
        ActiveRelease(const ActiveRelease&) = delete;
        ActiveRelease& operator=(const ActiveRelease&) = delete;

    private:
        std::atomic<bool>& m_active;
    };

    // An enumeration constant's name as text.
    static QString constantName(std::string_view name);
    // The name of a module result ("NA", "PENDING", ..., "FAILED") by its ordinal; the updaters'
    // result enumerations share these constants in this order.
    static QString resultName(std::size_t ordinal);
    // The message of a caught exception; "null" when it has none.
    static QString what(const std::exception& e);
    // Each error of a failed run in its text form: an error line on the console (when there is
    // one; the update windows name no error) and a line on standard output.
    static void printErrors(const std::shared_ptr<utility::OutputConsole>& console,
                            const std::vector<ProcessError>& errors);

    // How a run ended: which of the process's end hooks runs.
    enum class RunEnd { SUCCEEDED, FAILED, INTERRUPTED };

    // An updater's end hook: the end state it stands for is shown (FINISHED_SUCCESSFULLY,
    // FINISHED_WITH_ERROR or EXITED_BY_USER of the updater's State), the errors of a failed run
    // are printed (printErrors), then the updater goes back to idle.
    template <typename State, typename Process, typename SetState, typename GoToIdle>
    static void endRun(RunEnd end, const Process& process, const std::shared_ptr<utility::OutputConsole>& console,
                       SetState&& setState, GoToIdle&& goToIdle)
    {
        switch (end) {
        case RunEnd::SUCCEEDED:
            setState(State::FINISHED_SUCCESSFULLY);
            break;
        case RunEnd::FAILED:
            setState(State::FINISHED_WITH_ERROR);
            printErrors(console, process.getAllErrors());
            break;
        case RunEnd::INTERRUPTED:
            setState(State::EXITED_BY_USER);
            break;
        }
        goToIdle();
    }

    // Sends a run's report away from the calling thread (ProcessReportUpload) as
    // "process_<code>/<role>/<report id>.json", the role that of the signed-in user ("null"
    // without one). `collect` completes the report and gives its text; when it throws nothing is
    // sent, the console (when there is one) says why and false comes back, so that the caller
    // drops what collect added.
    static bool sendReport(int processCode, const QString& reportId, const std::function<QString()>& collect,
                           const ProcessReportUpload::Uploader& uploader, const ProcessReportUpload::RunAsync& runAsync,
                           const std::shared_ptr<utility::OutputConsole>& console);

    // Every role back to the result NA, all other entries dropped.
    template <typename Results, typename Roles>
    static void resetResults(Results& results, const Roles& roles)
    {
        results.clear();
        for (const auto& role : roles)
            results[role] = Results::mapped_type::NA;
    }
    // The role's result; NA when it has none.
    template <typename Results>
    static typename Results::mapped_type resultOf(const Results& results, const typename Results::key_type& role)
    {
        const auto it = results.find(role);
        return it == results.end() ? Results::mapped_type::NA : it->second;
    }
    // Sets the role's result to `to` only while it is `from` (a missing role counts as NA).
    template <typename Results>
    static void replaceResult(Results& results, const typename Results::key_type& role,
                              typename Results::mapped_type from, typename Results::mapped_type to)
    {
        if (results[role] == from)
            results[role] = to;
    }
};

} // namespace gantrel::core::process::FWUpdate
