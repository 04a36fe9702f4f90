// Page life cycle and the controller base: blank page for a controller that cannot be made,
// unloading of flag-bit-2 pages, the badge, and subscriptions to observables.
#include "core/BlankPageController.h"
#include "core/ControllerRegistry.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/SideMenuHandle.h"
#include "core/ViewLoader.h"
#include "core/console/FXOutputConsole.h"
#include "core/controllers/BaseController.h"
#include "support/core/ShellFixture.h"
#include "utility/Observable.h"
#include "utility/OutputConsole.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <atomic>
#include <thread>

using namespace gantrel;
using core::ControllerRegistry;
using core::Page;

namespace {

// Drives a Page through its life by moving its view into and out of a container widget, and counts
// what its controller is asked to do. The fixture registers a factory under "test::Counting" whose
// controllers all write to the fixture's one set of counters, so the numbers add up over
// controllers that come and go. The `agree` flag decides how a controller answers a request to
// unload. The last two tests use a controller without a page, to check how long its subscriptions
// live.
struct Counters
{
    int made = 0, layouts = 0, unloads = 0;
    bool agree = true;
};

// Keeps only a reference to the counters, so they must outlive the controller: tests that make one
// on the stack declare the Counters first.
class CountingController : public core::controllers::BaseController
{
public:
    explicit CountingController(Counters& c) : m_c(c) { ++m_c.made; }
    QString getPageTitle() const override { return "t"; }
    QString getViewResourcePath() const override { return core::ViewLoader::VIEW_PREFIX + "Blank"; }
    void onLayOut() override { ++m_c.layouts; }
    void onLoad() override {}
    bool onUnLoad() override
    {
        // Counted before the answer, so `unloads` also includes the requests that were refused.
        ++m_c.unloads;
        return m_c.agree;
    }
    Counters& m_c;
};

class SimpleObservable : public utility::Observable
{
};

class PageTest : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        // Debug mode is on because the blank-page test reads a debug line from the log.
        m_console = std::make_shared<core::console::FXOutputConsole>(true);
        utility::OutputConsole::init(m_console);
        core::ServiceGantrelApp::getLoader();
        // The factory captures this fixture, so TearDown has to unregister it before the fixture
        // goes.
        ControllerRegistry::instance().registerFactory(
            "test::Counting", [this] { return std::make_shared<CountingController>(m_counters); });
        m_container = new QWidget;
    }
    void TearDown() override
    {
        // Deleting a QWidget deletes its children too, so a view still parented here goes with it.
        delete m_container;
        ControllerRegistry::instance().unregisterFactory("test::Counting");
        utility::OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }
    // Bit 2 is the bit with value 2: flags 1 leave it clear, flags 3 (1 + 2) set it.
    std::shared_ptr<Page> page(int flags, const char* cls = "test::Counting")
    {
        return std::make_shared<Page>(cls, "qor_live_data.heading", "BAR_CHART", flags,
                                      QList<core::auth::AuthRoles>{core::auth::AuthRoles::BASIC},
                                      core::ServiceGantrelApp::getCoreBundle());
    }
    // getView() makes the view when the page has none, so showing a page again after an unload
    // builds it anew. Events are processed so that work queued by the change of parent is done
    // before a test reads the counts.
    void show(const std::shared_ptr<Page>& p)
    {
        p->getView()->setParent(m_container);
        QCoreApplication::processEvents();
    }
    void leave(const std::shared_ptr<Page>& p)
    {
        // loadedView() only returns a view that exists; getView() would build one just to take it
        // out.
        if (QWidget* v = p->loadedView())
            v->setParent(nullptr);
        QCoreApplication::processEvents();
    }

    Counters m_counters;
    std::shared_ptr<core::console::FXOutputConsole> m_console;
    QWidget* m_container = nullptr;
};

} // namespace

TEST_F(PageTest, UnknownControllerGivesTheBlankPageAndADebugLine)
{
    auto p = page(1, "basic::controllers::NoSuchController");
    QWidget* view = p->getView();
    ASSERT_NE(view, nullptr);
    auto* na = view->findChild<QLabel*>("naLabel");
    ASSERT_NE(na, nullptr);
    EXPECT_EQ(na->text(), "NA");
    EXPECT_NE(dynamic_cast<Page::BlankPageController*>(p->controller().get()), nullptr);
    // The console hands its lines to the panel from the event loop, so the log is read only after
    // events have run.
    QCoreApplication::processEvents();
    const QStringList lines = m_console->getConsoleNode()->logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(
        "> Debug>> Failed to construct controller for page qor_live_data.heading: basic::controllers::NoSuchController"))
        << lines.last().toStdString();
    // The blank controller refuses to unload.
    p->unLoad();
    EXPECT_EQ(p->loadedView(), view);
}

TEST_F(PageTest, PageWithoutBit2LaysOutOnceAndKeepsItsView)
{
    auto p = page(1);
    show(p);
    QWidget* first = p->loadedView();
    leave(p);
    show(p);
    EXPECT_EQ(p->loadedView(), first);
    EXPECT_EQ(m_counters.made, 1);
    EXPECT_EQ(m_counters.layouts, 1);
    // Without bit 2 the controller is not even asked to unload when the view leaves.
    EXPECT_EQ(m_counters.unloads, 0);
}

TEST_F(PageTest, Bit2PageUnloadsWhenItLeavesAndItsControllerAgrees)
{
    auto p = page(3);
    show(p);
    leave(p);
    EXPECT_EQ(p->loadedView(), nullptr);
    show(p);
    // The first controller agreed and went with its view, so the second show made another: one for
    // each show, 2 in all.
    EXPECT_EQ(m_counters.made, 2);
    EXPECT_EQ(m_counters.layouts, 2);
    // Refused: the page keeps controller and view and lays out no more.
    m_counters.agree = false;
    QWidget* kept = p->loadedView();
    leave(p);
    EXPECT_EQ(p->loadedView(), kept);
    show(p);
    // Still 2 after a third show, because the refusal kept the second controller.
    EXPECT_EQ(m_counters.made, 2);
    EXPECT_EQ(m_counters.layouts, 2);
}

TEST_F(PageTest, BadgeFollowsNoticesOnceTheHandleExists)
{
    auto p = page(1);
    p->notify(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, true); // no handle yet: nothing
    core::SideMenuHandle* handle = p->getHandle();
    EXPECT_EQ(handle->textLabel()->text(), "LIVE DATA");
    // The earlier notice was not kept for the new handle. The handle is never shown here, so
    // isVisible() would be false in any case; isVisibleTo() tells whether the badge would show
    // along with it.
    EXPECT_FALSE(handle->badge()->isVisibleTo(handle));
    p->notify(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, true);
    EXPECT_TRUE(handle->badge()->isVisibleTo(handle));
    p->notify(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, false);
    EXPECT_FALSE(handle->badge()->isVisibleTo(handle));
}

TEST_F(PageTest, ObserveBindsTheFirstActionAndUnloadDropsIt)
{
    Counters c;
    CountingController controller(c);
    SimpleObservable observable;
    std::atomic<int> first{0}, second{0};
    controller.observe(observable, [&] { ++first; });
    controller.observe(observable, [&] { ++second; });
    std::thread worker([&] { observable.fireChanged(); });
    worker.join();
    // No events are processed between join() and this check, so the action must have run on the
    // worker's thread, which is why the counters are atomic. The second observe() on the same
    // observable had no effect.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    c.agree = false;
    // A refused unload keeps the subscription, so the next change raises `first` from 1 to 2. Once
    // the controller agrees, the last change leaves it at 2.
    EXPECT_FALSE(controller.unLoad());
    observable.fireChanged();
    EXPECT_EQ(first, 2);
    c.agree = true;
    EXPECT_TRUE(controller.unLoad());
    EXPECT_EQ(controller.observedCount(), 0u);
    observable.fireChanged();
    EXPECT_EQ(first, 2);
}

TEST_F(PageTest, DestroyedControllerIsNeverCalled)
{
    SimpleObservable observable;
    std::atomic<int> calls{0};
    {
        // The inner block destroys the controller while the observable lives on. No unLoad() is
        // called, so destruction alone has to end the subscription.
        Counters c;
        CountingController controller(c);
        controller.observe(observable, [&] { ++calls; });
    }
    observable.fireChanged();
    EXPECT_EQ(calls, 0);
}
