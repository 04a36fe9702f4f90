// The Quorra event-log page offscreen against the event log of a simulated bike's display:
// reading (whole, failing part-way, below the minimum firmware), the role stage and counter,
// reconnection and erase, the details pane, the filter editor and chips, and both exports.
#include "basic/controllers/LogPageTools.h"
#include "basic/controllers/quorra/QorLogMemoryController.h"
#include "basic/controllers/quorra/QorLogFilterFile.h"
#include "basic/controllers/quorra/QorLogMemoryRowModel.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/battery/ModuleOnBike.h"
#include "quorra/display/Display.h"
#include "quorra/eventlog/LogReader.h"
#include "support/basic/LayoutChecks.h"
#include "support/basic/LogRecords.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedEventLog.h"
#include "support/utility/Eventually.h"

#include <QDate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrel::test::quorra {
namespace {

using ::gantrel::basic::controllers::QorLogFilterFile;
using ::gantrel::basic::controllers::QorLogFiltering;
using ::gantrel::basic::controllers::QorLogMemoryController;
using ::gantrel::basic::controllers::QorLogMemoryRowModel;
using core::auth::AuthRoles;
using gantrel::quorra::display::Display;
using test::logrecords::recordBytes;
using test::logrecords::sectorImage;

// Runs the real page without its two outside dependencies: file dialogs are answered at once from
// `chosen`, and the log reader gets short time limits, so that a read which cannot complete ends
// within a test's waiting time.
class TestPage : public QorLogMemoryController
{
public:
    // Sets the page's inherited members directly instead of going through a connection. Callers
    // run it before bindView(), onLoad() and onLayOut(), so that the display, the role and the
    // bundle are in place when the page is laid out.
    void attach(std::shared_ptr<Display> display, AuthRoles role)
    {
        m_display = std::move(display);
        m_role = role;
        m_bundle = core::ServiceGantrelApp::getCoreBundle();
    }
    // The answer to each file dialog. It starts as nullopt and keeps its value between calls, so a
    // test sets it before each export or load that needs another path.
    std::optional<QString> chosen;
    QStringList titles;
    QStringList names; // the file names the save dialogs offered

protected:
    std::optional<QString> chooseFile(const QString& title, const QString&, const QString&, bool,
                                      const QString& defaultName) override
    {
        // Each call appends one entry to both lists before answering, so last() is what the most
        // recent dialog was given. The folder and pattern arguments are not recorded.
        titles << title;
        names << defaultName;
        return chosen;
    }
    std::unique_ptr<gantrel::quorra::eventlog::LogReader> makeReader(std::shared_ptr<connectivity::CANif> can) override
    {
        gantrel::quorra::eventlog::LogReader::Timings t;
        // Even twenty waits of 60 ms add up to 1.2 s, far below the 10 s that readAll() allows.
        // Longer limits here would need a longer wait there, or the failing reads would be taken
        // for hung ones.
        t.chunkTimeout = std::chrono::milliseconds(60);
        t.sectorStartTimeout = std::chrono::milliseconds(60);
        t.maxCompletionPasses = 20;
        return std::make_unique<gantrel::quorra::eventlog::LogReader>(std::move(can), t);
    }
};

// Couples a simulated bike with the page under test. open() builds both, readAll() runs one read
// to its end, and the static helpers make the contents and faults of the simulated log. A test may
// call open() again, provided it has released the page and deleted the view first.
class QorLogMemoryControllerTest : public ModuleOnBike<Display, SimulatedDisplay>
{
protected:
    void SetUp() override
    {
        ModuleOnBike::SetUp();
        core::ServiceGantrelApp::resetForTesting();
        // The application itself is set up as BASIC in every test. The role whose rights a test
        // examines is the one given to open(), which reaches the page through attach().
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
    }
    void TearDown() override
    {
        // The order matters: the reading thread must have ended and its queued deliveries must
        // have run while the page and its widgets still exist. Only then is the page released, and
        // after it the view it is bound to.
        if (m_page)
            m_page->waitForRead();
        QCoreApplication::processEvents();
        m_page.reset();
        delete m_view;
        // m_log may point into m_orderedLog, so it is cleared first. The ordered log sits on an
        // end taken from m_bike and therefore goes before the base class's teardown.
        m_log = nullptr;
        m_orderedLog.reset();
        ModuleOnBike::TearDown();
        core::ServiceGantrelApp::resetForTesting();
    }

    // A bike whose display (firmware `fw`) holds the given sectors, and the page for `role`.
    // With `inBusOrder` the event log sits on an end of one dispatcher thread, so that it takes
    // the display's requests in the order the tool sent them (as on the TCP simulator).
    void open(AuthRoles role, SimulatedEventLog::Options log, std::uint32_t fw = 0x02060100, bool inBusOrder = false,
              core::helpers::BundlePtr bundle = nullptr)
    {
        // Builds the bike anew on each call, so a second open() in the same test starts with fresh
        // request counts and a fresh memory.
        build(nullptr, SimulatedDisplay::Options{.fwVersion = fw});
        if (inBusOrder) {
            // With a single dispatcher thread the log handles one request after another. An erase
            // followed at once by a read is then seen in that order, which the test of an emptied
            // memory relies on.
            m_orderedLog = std::make_unique<SimulatedEventLog>(m_bike->newEnd({.dispatcherThreads = 1}), std::move(log));
            m_orderedLog->start();
            m_log = m_orderedLog.get();
        } else {
            // Here the bike owns the log, and m_log is only a way to reach it.
            m_log = &m_bike->add<SimulatedEventLog>(std::move(log));
        }
        core::ViewLoader loader;
        // The page must be registered before load() is asked for its view. The view pointer is
        // overwritten here, so an earlier view that was not deleted would be lost.
        QorLogMemoryController::registerPage(loader);
        m_view = loader.load(QorLogMemoryController::VIEW, nullptr,
                             bundle ? bundle : core::ServiceGantrelApp::getCoreBundle());
        m_view->resize(1200, 800);
        m_view->show();
        m_page = std::make_shared<TestPage>();
        // The page goes through its life cycle in a fixed order: data first, then the widgets,
        // then onLoad() and onLayOut(). The closing processEvents() delivers what these steps
        // queued, so tests start from a settled page.
        m_page->attach(m_module, role);
        m_page->bindView(m_view);
        m_page->onLoad();
        m_page->onLayOut();
        QCoreApplication::processEvents();
    }
    void readAll()
    {
        m_page->btnReadLogsClick();
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves only readAll(),
        // not the calling test. The caller's own checks then run on whatever had been read by that
        // time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isReading(); }, 10000));
        // isReading() turning false does not yet mean that the list is up to date. The thread is
        // waited for first, then its queued deliveries are run; the second pass picks up anything
        // queued by the handlers of the first.
        m_page->waitForRead();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    template <class T = QWidget>
    T* child(const char* name) const
    {
        // Yields null when no child has that name and type, and most callers use the result
        // unchecked. A renamed widget therefore shows up as a crash in the test, not as a failed
        // comparison.
        return m_view->findChild<T*>(QLatin1String(name));
    }
    // With GANTREL_SCREENSHOT_DIR set, the view as it stands goes to <dir>/<name>.png.
    void screenshot(const char* name) const
    {
        const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            m_view->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    // Compares whole lines, including the leading "M " of messages and "E " of errors. A line with
    // anything more or less in it is not found.
    bool hasLine(const QString& line) const { return m_console->lines().contains(line); }
    bool shows(const QString& text) const
    {
        // Searches by text because the caller does not know the label's object name. Visibility is
        // judged relative to the view, so a label inside a hidden pane does not count.
        for (auto* label : m_view->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(m_view))
                return true;
        return false;
    }
    // `oldest` and `newest` are both inclusive: memory(0, 1, ...) describes two sectors. Sectors
    // left out of the braces are empty byte arrays.
    static SimulatedEventLog::Options memory(std::uint16_t oldest, std::uint16_t newest, std::array<QByteArray, 8> sectors)
    {
        SimulatedEventLog::Options o;
        o.oldest = oldest;
        o.newest = newest;
        o.sectors = std::move(sectors);
        return o;
    }
    // Sector 0 never completes: a chunk of it is never sent.
    static SimulatedEventLog::Options brokenOldest(SimulatedEventLog::Options o)
    {
        o.faults[0].neverSend = {1};
        return o;
    }
    static SimulatedEventLog::Options silent(SimulatedEventLog::Options o)
    {
        o.silent = true;
        return o;
    }
    // Sector s: n records of code `code`, stamped s*100 + i seconds.
    static QByteArray sector(int s, int n, std::uint32_t code = 0x601101)
    {
        std::vector<std::vector<std::uint8_t>> records;
        // The third argument is the milliseconds and the fourth the on/off state. sector(1, 3)
        // thus gives records at base + 100, + 101 and + 102 s with 0, 1 and 2 ms, being on, off
        // and on. The step of 100 s keeps sectors of up to 100 records from overlapping in time.
        for (int i = 0; i < n; ++i)
            records.push_back(recordBytes(code, 1706792700 + s * 100 + i, i, i % 2 == 0));
        return sectorImage(records);
    }

    std::shared_ptr<TestPage> m_page;
    // Owned by the fixture through a plain pointer: deleted in TearDown(), and by any test that
    // opens a second page. Such a test also sets it to null, so that a failure before the next
    // open() cannot lead to a second delete.
    QWidget* m_view = nullptr;
    // Never owned here: it points at the bike's log or at m_orderedLog, whichever open() chose.
    SimulatedEventLog* m_log = nullptr;
    std::unique_ptr<SimulatedEventLog> m_orderedLog;
};

} // namespace

TEST_F(QorLogMemoryControllerTest, ReadsTheWholeMemoryAndCountsIt)
{
    open(AuthRoles::VELKO_SERVICE, memory(0, 1, {sector(0, 3), sector(1, 4)}));
    EXPECT_FALSE(child("btnSaveLogs")->isEnabled()); // nothing listed yet
    EXPECT_TRUE(child("btnReadLogs")->isEnabled());
    readAll();
    // Three records of sector 0 and four of sector 1 make seven. No filter is set and this role
    // sees the code used, so the data read, the filtered data and the rows of the list all agree.
    EXPECT_EQ(m_page->inData().size(), 7);
    EXPECT_EQ(m_page->filteredData().size(), 7);
    EXPECT_EQ(child<QListView>("logsListView")->model()->rowCount(), 7);
    EXPECT_EQ(child<QLabel>("logCounterLbl")->text(), "Showing: 7 logs");
    // 1000 is the bar's value after a complete read; a reconnection puts it back to 0.
    EXPECT_EQ(child<QProgressBar>("progressBar")->value(), 1000);
    EXPECT_TRUE(hasLine("M Reading logs finished successfully"));
    EXPECT_TRUE(child("btnSaveLogs")->isEnabled());
    EXPECT_TRUE(child("btnReadLogs")->isEnabled());
}

TEST_F(QorLogMemoryControllerTest, AFailedReadKeepsItsRecordsAndReportsIt)
{
    // In the first case sector 0 never completes, so its four records are dropped while the 2 + 3
    // of the later sectors are kept, giving 5. In the second the log answers nothing, so nothing
    // is kept and the console line no longer says "some".
    const struct
    {
        const char* what;
        SimulatedEventLog::Options log;
        int kept;
        const char* line;
    } cases[] = {
        {"after two sectors", brokenOldest(memory(0, 2, {sector(0, 4), sector(1, 2), sector(2, 3)})), 5,
         "E Reading some logs failed"},
        {"before any record", silent(memory(0, 0, {sector(0, 4)})), 0, "E Reading logs failed"},
    };
    for (const auto& c : cases) {
        // The page goes before its view, as in TearDown(). The console outlives both and is
        // cleared, or a line from the previous case could satisfy this one.
        m_page.reset();
        delete m_view;
        m_view = nullptr;
        m_console->clear();
        open(AuthRoles::VELKO_SERVICE, c.log);
        readAll();
        EXPECT_EQ(m_page->inData().size(), c.kept) << c.what;
        EXPECT_TRUE(hasLine(c.line)) << c.what << "\n" << m_console->lines().join('\n').toStdString();
        // The notice is polled for, since it need not be on screen yet when the read has ended.
        EXPECT_TRUE(gantrel::test::eventually([&] { return shows("Error Reading Event Log"); })) << c.what;
        EXPECT_TRUE(child("btnReadLogs")->isEnabled()) << c.what;
        // A failed read is no proof that the log is empty.
        EXPECT_FALSE(child("emptyLogNotice")->isVisibleTo(m_view)) << c.what;
    }
}

TEST_F(QorLogMemoryControllerTest, DisplaysBelow2_4Rc3AreNotRead)
{
    // The version word 0x02040200 is shown as 2.4-RC2, and 0x02040300 further down is 2.4-RC3. The
    // two stand on either side of the limit, so the test fixes the exact boundary.
    open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sector(0, 2)}), 0x02040200);
    m_console->clear();
    m_page->btnReadLogsClick();
    // The refusal comes within the click itself, so no waiting is needed. The zero count shows
    // that the log was not even asked.
    EXPECT_FALSE(m_page->isReading());
    EXPECT_EQ(m_log->requestCount(1), 0);
    // Not silent: the console names the display's version and the one needed.
    EXPECT_TRUE(hasLine(QStringLiteral("E The display's firmware 2.4-RC2 keeps no event log this tool can read "
                                       "(2.4-RC3 or later is needed)")))
        << m_console->lines().join('\n').toStdString();
    m_page.reset();
    delete m_view;
    m_view = nullptr;
    open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sector(0, 2)}), 0x02040300);
    readAll();
    EXPECT_EQ(m_page->inData().size(), 2);
}

TEST_F(QorLogMemoryControllerTest, RolesSeeTheirRecordsAndButtons)
{
    // 600101 is on the list of codes every role sees, 601199 is not.
    std::vector<std::vector<std::uint8_t>> records;
    // Records 0 to 2 get 600101, records 3 to 9 get 600102, and records 10 and 11 get 601199. A
    // dealer therefore sees 3 + 7 = 10 of the 12.
    for (int i = 0; i < 12; ++i)
        records.push_back(recordBytes(i < 10 ? (i < 3 ? 0x600101 : 0x600102) : 0x601199, 1706792700 + i, 0, true));
    open(AuthRoles::DEALER, memory(0, 0, {sectorImage(records)}));
    EXPECT_TRUE(child("btnReadLogs")->isVisibleTo(m_view));
    EXPECT_FALSE(child("btnSaveLogs")->isVisibleTo(m_view));
    EXPECT_FALSE(child("btnDeleteLogs")->isVisibleTo(m_view));
    readAll();
    // The role stage hides records without discarding them: all 12 stay in inData(), and only
    // roleFilteredData() is shorter.
    EXPECT_EQ(m_page->inData().size(), 12);
    EXPECT_EQ(m_page->roleFilteredData().size(), 10);
    QorLogFiltering::FilterMap filters;
    // In "6XX101" the two X stand for digits that may differ, so 600101 passes and 600102 does
    // not.
    filters.put("EventCode", std::make_shared<core::helpers::filter_utility::MultiChoiceFilter>(
                                 "EventCode", QList<core::helpers::filter_utility::SignalValue>{"6XX101"}));
    m_page->setActiveFilters(filters);
    // The total is what the role may see, not what was read: 3 + 7 = 10, with no hint of the two
    // hidden records.
    EXPECT_EQ(child<QLabel>("logCounterLbl")->text(), "Showing filtered in: 3    filtered out: 7    of total: 10 logs");
    EXPECT_EQ(child<QListView>("logsListView")->model()->rowCount(), 3);
}

TEST_F(QorLogMemoryControllerTest, ReconnectionClearsAndEraseReadsAgain)
{
    open(AuthRoles::OEM, memory(0, 0, {sector(0, 4)}));
    EXPECT_TRUE(child("btnDeleteLogs")->isVisibleTo(m_view));
    EXPECT_FALSE(child("btnSaveLogs")->isVisibleTo(m_view));
    readAll();
    ASSERT_EQ(m_page->inData().size(), 4);
    // Imitates the display reporting itself connected again. The page is expected to drop the old
    // records by itself, and the check polls because the change may reach it through the event
    // queue.
    m_module->dispatchProperty(m_module->getConnectivityProperty(), gantrel::quorra::ModuleState::APP_CONNECTED);
    ASSERT_TRUE(gantrel::test::eventuallyEquals([&] { return m_page->inData().size(); }, 0));
    EXPECT_EQ(child<QProgressBar>("progressBar")->value(), 0);
    EXPECT_EQ(child<QLabel>("logCounterLbl")->text(), "");

    // The first read has already been counted, so later checks compare against this number instead
    // of a fixed one.
    const int reads = m_log->requestCount(1);
    m_page->eraseConfirmed();
    // The read starts at once, but a small log may be read entirely before this thread runs
    // again: running now, or already asked the display for its log.
    const bool reading = m_page->isReading();
    // isReading() is sampled before the count. If it is already false, the read is over and its
    // request must have been counted. Taken the other way round, a read finishing between the two
    // could make both look negative.
    EXPECT_TRUE(reading || m_log->requestCount(1) > reads);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isReading(); }, 10000));
    m_page->waitForRead();
    QCoreApplication::processEvents();
    // 0x2F is the request that reaches the display when an erase is confirmed. What the second
    // read lists is left unchecked here, because this log does not run in bus order.
    EXPECT_FALSE(m_sim->requestsFor(0x2F).empty());
    EXPECT_EQ(m_log->requestCount(1), reads + 1);
    EXPECT_FALSE(hasLine("E Erasing the event log failed"));
}

// The display erases its memory on the page's request, so the read that follows lists nothing.
TEST_F(QorLogMemoryControllerTest, EraseEmptiesTheMemoryAndTheReReadListsNone)
{
    // The last argument asks for bus order. Without it the log could take the read request before
    // the erase and still list the old records.
    open(AuthRoles::VELKO_SERVICE, memory(0, 1, {sector(0, 3), sector(1, 2)}), 0x02060100, true);
    readAll();
    // Shows that there was something to erase; otherwise the empty list at the end would prove
    // nothing.
    ASSERT_EQ(m_page->inData().size(), 5);
    m_console->clear();
    auto* notice = child<QLabel>("emptyLogNotice");
    ASSERT_TRUE(notice);
    // The notice must be hidden while records are listed, so that its appearance below is the
    // result of the erase.
    EXPECT_FALSE(notice->isVisibleTo(m_view));

    m_page->eraseConfirmed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isReading(); }, 10000));
    m_page->waitForRead();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_log->eraseCount(), 1);
    EXPECT_TRUE(m_page->inData().isEmpty());
    EXPECT_EQ(child<QListView>("logsListView")->model()->rowCount(), 0);
    EXPECT_EQ(child<QLabel>("logCounterLbl")->text(), "");
    // Said on the page, not only on the console.
    EXPECT_TRUE(notice->isVisibleTo(m_view));
    EXPECT_EQ(notice->text(), "The event log is empty.");
    // One request per sector: two for the first read, none for the second, which finds no sector
    // to ask for. An empty log still counts as a successful read, as the next line checks.
    EXPECT_EQ(m_log->requestCount(2), 2) << "only the first read asked for sectors";
    EXPECT_TRUE(hasLine("M Reading logs finished successfully")) << m_console->lines().join('\n').toStdString();
    EXPECT_FALSE(hasLine("E Erasing the event log failed"));

    // The memory stays empty for later reads.
    readAll();
    EXPECT_TRUE(m_page->inData().isEmpty());
}

TEST_F(QorLogMemoryControllerTest, EraseAsksAndCancelOrEscapeEraseNothing)
{
    using core::helpers::ui::MaterialDialog;
    MaterialDialog::setDefaultTimings({20});
    open(AuthRoles::OEM, memory(0, 0, {sector(0, 4)}));
    readAll();
    auto* rootStack = child("rootStack");
    // Clicks the erase button and waits until exactly one dialog is fully open, as a click during
    // the opening could miss its button. It returns null after 5 s; callers must check this, since
    // a lambda with a result cannot use ASSERT_TRUE itself.
    auto openDialog = [&]() -> MaterialDialog* {
        m_page->btnDeleteLogsClick();
        MaterialDialog* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Only direct children of the root stack are counted, because that is where the
                // dialog is placed over the page.
                const auto dialogs = rootStack->findChildren<MaterialDialog*>(Qt::FindDirectChildrenOnly);
                found = dialogs.size() == 1 && dialogs[0]->isFullyOpen() ? dialogs[0] : nullptr;
                return found != nullptr;
            },
            5000));
        return found;
    };
    auto button = [](QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(QLatin1String(name)); };
    auto gone = [&] { return rootStack->findChildren<MaterialDialog*>(Qt::FindDirectChildrenOnly).isEmpty(); };

    const struct
    {
        const char* how;
        std::function<void(MaterialDialog*)> leave;
    } cases[] = {
        {"Cancel", [&](MaterialDialog* d) { QTest::mouseClick(button(d, "leftButton"), Qt::LeftButton); }},
        {"Escape",
         [](MaterialDialog* d) {
             // The key goes to the focused widget if that lies inside the dialog, as a real key
             // press would. Otherwise it goes to the dialog itself, so the case does not depend on
             // where the focus happens to be.
             QWidget* target = QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget())
                                   ? QApplication::focusWidget()
                                   : d;
             QTest::keyClick(target, Qt::Key_Escape);
         }},
    };
    for (const auto& c : cases) {
        MaterialDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << c.how;
        ASSERT_TRUE(button(dialog, "leftButton")->isVisible()) << c.how;
        EXPECT_EQ(button(dialog, "leftButton")->text(), "Cancel");
        EXPECT_EQ(button(dialog, "rightButton")->text(), "Erase");
        screenshot("erase_popup");
        c.leave(dialog);
        // The old dialog must be gone before the next round, because openDialog() accepts only one
        // at a time.
        ASSERT_TRUE(gantrel::test::eventually(gone)) << c.how;
        // Runs anything the closing dialog queued before the checks that nothing was erased;
        // without it they might merely be too early.
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_sim->requestsFor(0x2F).empty()) << c.how;
        EXPECT_FALSE(m_page->isReading()) << c.how;
    }

    // The counterpart to the two cases above: confirming does send the request, so the empty
    // results there cannot come from watching the wrong one.
    MaterialDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(button(dialog, "rightButton"), Qt::LeftButton);
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_sim->requestsFor(0x2F).empty(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->isReading(); }, 10000));
    m_page->waitForRead();
}

TEST_F(QorLogMemoryControllerTest, DetailsPaneFollowsTheSelection)
{
    // The first record carries no telemetry, the second six values, so the two rows exercise the
    // telemetry box both hidden and full.
    std::vector<std::vector<std::uint8_t>> records{recordBytes(0x601199, 1706792709, 7, true),
                                                   recordBytes(0x600126, 1706792710, 0, false, {1, 1, 300, 40, 55, 60})};
    open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sectorImage(records)}));
    readAll();
    auto* list = child<QListView>("logsListView");
    ASSERT_EQ(list->model()->rowCount(), 2);
    const auto select = [list](int row) { list->setCurrentIndex(list->model()->index(row, 0)); };
    EXPECT_FALSE(child("detailsBox")->isVisibleTo(m_view));
    select(1); // newest first: the first record is the second row
    EXPECT_TRUE(child("detailsBox")->isVisibleTo(m_view));
    EXPECT_EQ(child<QLabel>("detailsEventCodeVal")->text(), "601199");
    EXPECT_EQ(child<QLabel>("detailsEventNameVal")->text(), "Unknown Event");
    // 1706792709 is 13:05:09 UTC on 1 February 2024, written day first; the 7 given as
    // milliseconds is padded to 007.
    EXPECT_EQ(child<QLabel>("detailsEventDateVal")->text(), "01/02/2024 13:05:09:007");
    EXPECT_FALSE(child("detailsTelemetryBox")->isVisibleTo(m_view));
    // The row the list paints shows what the details pane shows of the same record.
    const auto label = [&](const char* name) { return child<QLabel>(name)->text(); };
    // The leading "2" is the row's number counted from one, so model row 1 carries it. Severity
    // and device type are taken from the pane's labels, which ties the two views together without
    // fixing their wording here.
    EXPECT_EQ(list->model()->data(list->model()->index(1, 0), QorLogMemoryRowModel::CellsRole).toStringList(),
              QStringList({"2", "601199", "01/02/2024 13:05:09:007", label("detailsEventSeverityVal"),
                           label("detailsDeviceTypeVal"), "ON", "Unknown Event"}));
    // The default role gives the same seven cells as one text, joined by single spaces.
    EXPECT_EQ(list->model()->data(list->model()->index(1, 0)).toString(),
              QStringList({"2", "601199", "01/02/2024 13:05:09:007", label("detailsEventSeverityVal"),
                           label("detailsDeviceTypeVal"), "ON", "Unknown Event"})
                  .join(' '));
    select(0);
    EXPECT_TRUE(child("detailsTelemetryBox")->isVisibleTo(m_view));
    EXPECT_EQ(child<QLabel>("telemetry1")->text(), "MotorVoltageL:");
    EXPECT_TRUE(child("telemetry6")->isVisibleTo(m_view));
    EXPECT_EQ(child<QLabel>("detailsInBootloaderModeVal")->text(), "NO");
    screenshot("eventlog_details");
    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    EXPECT_FALSE(child("detailsBox")->isVisibleTo(m_view));
    // Row 0 was selected last, so choosing row 1 is a real change of the current index and must
    // bring the closed pane back.
    select(1);
    EXPECT_TRUE(child("detailsBox")->isVisibleTo(m_view));
}

TEST_F(QorLogMemoryControllerTest, FilterEditorBuildsChipsAndNarrowsTheChooser)
{
    open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sector(0, 3)}));
    auto* combo = child<QComboBox>("signalComboBox");
    QTest::mouseClick(child<QPushButton>("btnAddFilters"), Qt::LeftButton);
    EXPECT_TRUE(child("floatingSessionBox")->isVisibleTo(m_view));
    combo->setFocus();
    // "volt" is found anywhere in a name and regardless of case: it matches the middle of
    // "BattStackVoltage" as well as "CtrlVoltage".
    QTest::keyClicks(combo, "volt");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items,
              QStringList({"BattOutputVoltage", "BattStackVoltage", "BattLowestCellVoltage", "BattHighestCellVoltage",
                           "MotorVoltageL", "MotorVoltageH", "CtrlVoltage", "ControlVoltage"}));

    // Only ticks boxes and never unticks any. A label that is not in the pane is passed over
    // silently, so the checks that follow are what reveals a misspelt one.
    const auto tick = [&](const QStringList& labels) {
        for (auto* box : child("multiChoicePane")->findChildren<QCheckBox*>())
            if (labels.contains(box->text()))
                box->setChecked(true);
    };
    m_page->layoutFilterStackPane(QStringLiteral("Severity"));
    combo->setEditText("Severity");
    // A choice filter without a ticked value would let nothing through; the button stays disabled
    // until at least one box is ticked.
    EXPECT_FALSE(child("btnAddFilter")->isEnabled());
    tick({"ERROR", "CRITICAL"});
    EXPECT_TRUE(child("btnAddFilter")->isEnabled());
    QTest::mouseClick(child<QPushButton>("btnAddFilter"), Qt::LeftButton);
    m_page->layoutFilterStackPane(QStringLiteral("State"));
    child<QAbstractButton>("falseCheckBox")->setChecked(true);
    m_page->addFilter();
    // Reads the chips afresh on every call, since adding or removing a filter may replace the
    // widgets. The cast relies on the name "filterChip" being given to this one type only.
    const auto chips = [&] {
        QStringList out;
        for (auto* w : child("filtersPane")->findChildren<QWidget*>("filterChip", Qt::FindDirectChildrenOnly))
            out << static_cast<QorLogMemoryController::FilterComponentStackPane*>(w)->label()->text();
        return out;
    };
    EXPECT_EQ(chips(), QStringList({"Severity: ERROR, CRITICAL", "State: false"}));
    screenshot("eventlog_filters");
    EXPECT_TRUE(child("btnClearFilters")->isEnabled());
    // A signal that already has a filter is no longer offered. The replacement below therefore
    // opens its editor by a direct call instead of through the chooser.
    EXPECT_EQ(combo->findText("Severity"), -1);
    // A second "Severity" filter replaces the first in its place.
    m_page->layoutFilterStackPane(QStringLiteral("Severity"));
    // Only INFO is ticked here, yet the chip shows nothing else: opening the editor again must
    // have dropped the earlier ERROR and CRITICAL.
    tick({"INFO"});
    m_page->addFilter();
    EXPECT_EQ(chips(), QStringList({"Severity: INFO", "State: false"}));
    // The close icon of the first chip removes its filter.
    {
        auto* first = static_cast<QorLogMemoryController::FilterComponentStackPane*>(
            child("filtersPane")->findChildren<QWidget*>("filterChip", Qt::FindDirectChildrenOnly).first());
        // The click goes to the chip at the place of its icon, as the mouse would. `first` is not
        // used after the events have run, because the chip may be deleted by then.
        QTest::mouseClick(first, Qt::LeftButton, {}, first->closeIcon()->geometry().center());
        QCoreApplication::processEvents();
        EXPECT_EQ(chips(), QStringList({"State: false"}));
        EXPECT_NE(combo->findText("Severity"), -1);
    }
    // Integer inputs.
    m_page->layoutFilterStackPane(QStringLiteral("BattSoC"));
    // A range from 20 to 10 is refused, while 7 to 7 is accepted: equal bounds are valid and
    // select a single value.
    child<QLineEdit>("numberMinField")->setText("20");
    child<QLineEdit>("numberMaxField")->setText("10");
    EXPECT_FALSE(child("btnAddFilter")->isEnabled());
    child<QLineEdit>("numberMinField")->setText("7");
    child<QLineEdit>("numberMaxField")->setText("7");
    EXPECT_TRUE(child("btnAddFilter")->isEnabled());
    // Clearing brings every name back.
    QTest::mouseClick(child<QPushButton>("btnClearFilters"), Qt::LeftButton);
    EXPECT_TRUE(chips().isEmpty());
    // All 53 names are back, including those whose filters were just removed.
    EXPECT_EQ(combo->count(), 53);
    EXPECT_FALSE(child("btnExportFilters")->isEnabled());
}

TEST_F(QorLogMemoryControllerTest, ExportsCsvAndFilterFilesSafely)
{
    open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sector(0, 3)}));
    readAll();
    QTemporaryDir dir;
    // The capital extension is deliberate: "events.CSV" is not taken as ending in ".csv", so the
    // file is written as "events.CSV.csv".
    m_page->chosen = dir.filePath("events.CSV");
    m_page->btnSaveLogsClick();
    EXPECT_EQ(m_page->titles.last(), "Save Log Memory");
    // The dialog offers family, display serial (when known) and date.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(m_page->names.last().startsWith(QStringLiteral("Quorra_"))) << m_page->names.last().toStdString();
    EXPECT_TRUE(m_page->names.last().endsWith(day + QStringLiteral("_event_log.csv")))
        << m_page->names.last().toStdString();
    QFile csv(dir.filePath("events.CSV.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Four line ends: one for each of the three records and one for a further line.
    EXPECT_EQ(csv.readAll().count('\n'), 4);
    EXPECT_TRUE(hasLine("M Log memory saved to " + dir.filePath("events.CSV.csv")));

    QorLogFiltering::FilterMap filters;
    filters.put("EventCode", std::make_shared<core::helpers::filter_utility::MultiChoiceFilter>(
                                 "EventCode", QList<core::helpers::filter_utility::SignalValue>{"6XX101"}));
    m_page->setActiveFilters(filters);
    m_page->chosen = dir.filePath("myfilters");
    m_page->exportFilters();
    EXPECT_TRUE(m_page->names.last().endsWith(day + QStringLiteral("_event_log_filters.sfilter")))
        << m_page->names.last().toStdString();
    QFile file(dir.filePath("myfilters.sfilter"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the exact text, so a change in spacing or in the order of the keys would be
    // noticed, not just a change of content.
    EXPECT_EQ(file.readAll(), R"([{"allowedValues":["6XX101"],"name":"EventCode"}])");
    // A folder that cannot be written: an error line and no file.
    m_page->chosen = dir.filePath("missing/folder/f.sfilter");
    m_page->exportFilters();
    // Exactly one error line, so the failure is neither passed over nor reported twice.
    EXPECT_TRUE(m_console->lines().filter(QRegularExpression("^E Failed to save file: ")).size() == 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/folder/f.sfilter")));
    // Loading replaces the set.
    m_page->clearFilters();
    // The set was cleared just before, so the one filter found afterwards can only come from the
    // file.
    m_page->chosen = dir.filePath("myfilters.sfilter");
    m_page->loadFilters();
    ASSERT_TRUE(m_page->activeFilters());
    EXPECT_EQ(m_page->activeFilters()->size(), 1u);
    // All three records have code 601101, which "6XX101" lets through.
    EXPECT_EQ(m_page->filteredData().size(), 3);
}

TEST_F(QorLogMemoryControllerTest, FilterFilesAreReadOnlyWhenRegularAndSmall)
{
    open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sector(0, 3)}));
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.sfilter");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.filePath("large.sfilter");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text is a valid filter followed by blanks, which JSON permits. It exceeds the limit
        // by the length of the filter, so size is the only reason to refuse it.
        f.write(R"([{"allowedValues":["6XX101"],"name":"EventCode"}])" + QByteArray(QorLogFilterFile::MAX_FILE_SIZE, ' '));
    }
    for (const QString& path : {fifo, large}) {
        // Removes what the previous path may have left, so that a set found afterwards would have
        // to come from this file.
        m_page->clearFilters();
        m_page->chosen = path;
        // A FIFO without a writer blocks an ordinary open for ever; should the load block, a
        // writer that opens and closes at once releases it.
        std::mutex mutex;
        std::condition_variable done;
        bool returned = false;
        bool blocked = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            // The predicate covers the case in which the load returns before this thread begins to
            // wait; the notification alone would then be lost and the guard would sit out its 20
            // s.
            if (!done.wait_for(lock, std::chrono::seconds(20), [&] { return returned; })) {
                blocked = true;
                ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            }
        });
        m_page->loadFilters();
        {
            // The flag is set under the mutex, and the lock is released before notifying, so the
            // woken guard can take it at once.
            std::lock_guard lock(mutex);
            returned = true;
        }
        done.notify_one();
        // The join comes before `blocked` is read, and before the locals that the guard refers to
        // go out of scope.
        guard.join();
        EXPECT_FALSE(blocked) << path.toStdString();
        // Either no set at all or an empty one is acceptable after a refused file.
        EXPECT_FALSE(m_page->activeFilters() && !m_page->activeFilters()->empty()) << path.toStdString();
    }
    EXPECT_TRUE(hasLine("E Failed to load filters from file: " + fifo + " is not a regular file"));
    EXPECT_TRUE(hasLine("E Failed to load filters from file: " + large + " is larger than 4194304 bytes"));
}

TEST_F(QorLogMemoryControllerTest, EachColumnHeadFitsItsColumnUnderTheWindowsStyleSheet)
{
    // The window's style sheet names a face and size for every label; the heads keep the rows'
    // face and the rows' column widths, so each text fits its column in English and German.
    open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sector(0, 1)}));
    // Six widths for seven heads: the last column has no fixed width to compare with.
    const std::array<int, 6> widths{35, 70, 175, 80, 120, 80}; // as the page gives its rows
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
        SCOPED_TRACE(language.toStdString());
        const auto bundle =
            core::helpers::MessageBundle::fromFile(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_")
                                                       + language + QStringLiteral(".properties"),
                                                   language);
        ASSERT_TRUE(bundle);
        core::ViewLoader loader;
        QorLogMemoryController::registerPage(loader);
        // Each language gets its own view and page, built here by the steps open() uses. Only the
        // display from open() is shared.
        std::unique_ptr<QWidget> view(loader.load(QorLogMemoryController::VIEW, nullptr, bundle));
        ASSERT_TRUE(view);
        auto page = std::make_shared<TestPage>();
        page->attach(m_module, AuthRoles::VELKO_SERVICE);
        page->bindView(view.get());
        page->onLoad();
        page->onLayOut();
        view->setStyleSheet(core::ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        view->resize(1400, 800);
        view->show();
        // Widths and fonts are final only after the style sheet, the new size and the first
        // showing have been worked through, so nothing is measured before this.
        settleLayouts();
        EXPECT_EQ(columnHeadFaults(*view, QStringLiteral("columnHeader"), 7), QStringList());
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("columnHeader%1").arg(i))->width(), widths[i]) << i;
        // QFontInfo tells which font is really used, which can differ from the one asked for.
        // Comparing two requested fonts could miss a substitution.
        const QFontInfo head(view->findChild<QLabel*>(QStringLiteral("columnHeader1"))->font());
        const QFontInfo row(basic::controllers::LogPageTools::rowFont());
        EXPECT_EQ(head.family(), row.family());
        EXPECT_EQ(head.pixelSize(), row.pixelSize());
        // The page is released and its pending events are run while the view still exists; the
        // view goes at the end of the round.
        page.reset();
        QCoreApplication::processEvents();
    }
}

TEST_F(QorLogMemoryControllerTest, HeadsStayOverTheirColumnsAndNamesAreWholeAtEveryWidth)
{
    // Long event names beside short ones; the page as wide as the main window leaves it beside
    // its 260 px side menu.
    std::vector<std::vector<std::uint8_t>> records;
    // The two codes alternate, so long and short names are neighbours and a row that takes its
    // width from the one next to it would show.
    for (int i = 0; i < 6; ++i)
        records.push_back(recordBytes(i % 2 ? 0x601113 : 0x601114, 1706792700 + i, i, true));
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
        // Each language needs a new page, because the bundle is handed over when the view is
        // loaded.
        m_page.reset();
        delete m_view;
        m_view = nullptr;
        const auto bundle =
            core::helpers::MessageBundle::fromFile(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_")
                                                       + language + QStringLiteral(".properties"),
                                                   language);
        ASSERT_TRUE(bundle);
        open(AuthRoles::VELKO_SERVICE, memory(0, 0, {sectorImage(records)}), 0x02060100, false, bundle);
        m_view->setStyleSheet(core::ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        readAll();
        auto* list = child<QListView>("logsListView");
        ASSERT_EQ(list->model()->rowCount(), 6);
        for (const int width : {1000, 1366, 1600}) {
            SCOPED_TRACE(language.toStdString() + " " + std::to_string(width));
            // The side menu's share is taken off first: a window of 1000 px leaves the page 740
            // px, the narrowest case.
            m_view->resize(width - 260, 800);
            settleLayouts();
            EXPECT_EQ(columnHeadFaults(*m_view, QStringLiteral("columnHeader"), 7), QStringList());
            EXPECT_EQ(logColumnFaults(*list, QStringLiteral("columnHeader")), QStringList());
            // Scrolled fully to the right, the heads must have moved along with the rows. Where
            // everything fits, the maximum is 0 and the second check repeats the first.
            list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
            settleLayouts();
            EXPECT_EQ(logColumnFaults(*list, QStringLiteral("columnHeader")), QStringList());
            // Back to the left edge, so that the next width is first checked unscrolled.
            list->horizontalScrollBar()->setValue(0);
        }
    }
}

} // namespace gantrel::test::quorra
