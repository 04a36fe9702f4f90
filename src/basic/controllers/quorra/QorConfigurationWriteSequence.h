#pragma once
// The configuration page's SET VALUES: one run at a time on a thread of its own. Per module it
// reads the parameters of the write set, writes them, waits, reads them back and records every
// changed value; the display is restarted when its control type changes to RING (a digital ring
// stays digital, unrestarted). When anything changed, a PARAMETER_CHANGE report is uploaded.
//
// The run never touches a widget: what the page shows comes back through the Page steps, which
// the page posts to its UI thread. Every wait takes part in the thread's stop request, so the
// owner's destructor ends a run promptly.
#include "basic/controllers/quorra/QorConfigurationParameterSets.h"
#include "core/process/quorra/data/QorEventReport.h"
#include "quorra/ModuleState.h"
#include "utility/RepeatableCountDownLatch.h"
#include "utility/WorkerThread.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace gantrel::quorra::display {
class Display;
}
namespace gantrel::quorra::motor {
class Motor;
}

namespace gantrel::basic::controllers {

class QorConfigurationWriteSequence
{
public:
    using ChangeTable = core::data::QorEventReport::ChangeTable;
    using Latch = utility::RepeatableCountDownLatch<quorra::ModuleState>;
    using Parameters = quorra::parameters::Parameters;

    struct Timings
    {
        std::chrono::milliseconds afterWrite{1000};   // before each read-back
        std::chrono::milliseconds beforeRestart{200}; // consumes an earlier release of the latch
        std::array<std::chrono::milliseconds, 3> afterRestart{
            {std::chrono::milliseconds(500), std::chrono::milliseconds(6000), std::chrono::milliseconds(1200)}};
    };

    // Stores the report text under the name; the result is not looked at.
    using Upload = std::function<bool(const QString& text, const QString& name)>;
    // Hands a task to the shared pool; nobody waits for it.
    using RunAsync = std::function<void(std::function<void()>)>;

    // What the page shows, called on the run's thread.
    struct Page
    {
        std::function<void(const QString&)> error;
        std::function<void(const QString&)> message;
        // The validation dialog with the text, then a fresh read of that module.
        std::function<void(const QString& validationText)> motorInvalid;
        std::function<void(const QString& validationText)> displayInvalid;
        std::function<void(const Parameters& after)> motorWritten;
        std::function<void(const Parameters& after)> displayWritten;
        // The run is over (also after a failure or an interruption); may be empty.
        std::function<void()> finished;
    };

    // What SET VALUES found on the page, taken on the UI thread when it was pressed.
    struct Request
    {
        std::shared_ptr<quorra::motor::Motor> motor;
        std::shared_ptr<quorra::display::Display> display;
        QorConfigurationParameterSets::Inputs inputs;
        bool motorFieldsValid = false;
        QString motorValidation;
        bool controlValid = false;
        QString controlValidation;
    };

    QorConfigurationWriteSequence(Latch& displayConnected, Page page);
    ~QorConfigurationWriteSequence();
    QorConfigurationWriteSequence(const QorConfigurationWriteSequence&) = delete;
    QorConfigurationWriteSequence& operator=(const QorConfigurationWriteSequence&) = delete;

    // Test seams: set before the first start.
    void setTimings(const Timings& timings) { m_timings = timings; }
    void setUpload(Upload upload) { m_upload = std::move(upload); }
    void setRunAsync(RunAsync runAsync) { m_runAsync = std::move(runAsync); }

    // Starts a run; refused (false, with the console line "Write already in progress") while
    // one is going on.
    bool start(Request request);
    bool running() const { return m_running.load(); }

    // The tables of the last run (row: parameter name; column 0 before, 1 after).
    std::shared_ptr<const ChangeTable> motorChanges() const;
    std::shared_ptr<const ChangeTable> displayChanges() const;

    // "event_0/<uuid>-<seconds since 1970>.json"
    static QString reportName(const QUuid& id, qint64 msSinceEpoch);

private:
    void run(const Request& request);
    void writeMotor(const Request& request);
    void writeDisplay(const Request& request);
    void report();
    void restartDisplay(quorra::display::Display& display);
    bool sleep(std::chrono::milliseconds duration);

    Latch& m_displayConnected;
    const Page m_page;
    Timings m_timings;
    Upload m_upload;
    RunAsync m_runAsync;

    mutable std::mutex m_tablesMutex;
    std::shared_ptr<ChangeTable> m_motorTable = std::make_shared<ChangeTable>();
    std::shared_ptr<ChangeTable> m_displayTable = std::make_shared<ChangeTable>();

    std::atomic<bool> m_running{false};
    std::mutex m_threadMutex;
    utility::WorkerThread m_thread;
};

} // namespace gantrel::basic::controllers
