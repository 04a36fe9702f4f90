// Pop-ups requested from many worker threads at once (Qt is not built for ThreadSanitizer, so this
// suite is not a "threads" suite): every request is built on the UI thread, the last one in a
// container stays, and ending waits from workers is safe.
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/popups/WaitPopUp.h"

#include "PopUpFixture.h"

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

using namespace gantrel::core::helpers;
using namespace gantrel::core::helpers::popups;
using gantrel::tests::PopUpFixture;
using gantrel::test::eventually;

namespace {

class PopUpHostTest : public PopUpFixture
{
};

TEST_F(PopUpHostTest, ConcurrentRequestsEndWithOneDialog)
{
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([this, i] {
            for (int j = 0; j < 5; ++j)
                Confirmation::show(&container, QStringLiteral("Header %1").arg(i), QStringLiteral("Body"),
                                   QStringLiteral("OK"), [] {});
        });
    }
    for (auto& w : workers)
        w.join();
    ASSERT_NE(openDialog(), nullptr);
    // Every request was posted before the joins, and its build and show steps have run while
    // the dialog opened; what they left posted (deferred deletes too) runs now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gantrel::tests::dialogsIn(&container).size(), 1);
}

TEST_F(PopUpHostTest, WaitsEndedFromWorkers)
{
    std::vector<std::shared_ptr<WaitPopUp>> popUps;
    std::vector<QWidget*> containers;
    for (int i = 0; i < 6; ++i) {
        auto* c = new QWidget(&container);
        c->resize(300, 200);
        c->show();
        containers.push_back(c);
        popUps.push_back(WaitPopUp::show(c, QStringLiteral("Working"), QStringLiteral("..."), QStringLiteral("OK")));
    }
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < popUps.size(); ++i)
        workers.emplace_back([p = popUps[i], i] { p->terminateWaiting(i % 2 == 0, QStringLiteral("Done"), QString()); });
    for (auto& w : workers)
        w.join();
    for (std::size_t i = 0; i < popUps.size(); ++i) {
        ASSERT_TRUE(eventually([&] { return popUps[i]->progressValue() == 0; }));
        EXPECT_EQ(popUps[i]->headerIcon()->glyphName(), i % 2 == 0 ? "CHECK_CIRCLE" : "CANCEL");
    }
}

} // namespace
