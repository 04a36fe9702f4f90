// The wait pop-up: swallowed keys while waiting, the result colours, Enter acting once.
#include "core/helpers/popups/WaitPopUp.h"

#include "PopUpFixture.h"

#include <thread>

using namespace gantrel::core::helpers;
using namespace gantrel::core::helpers::popups;
using gantrel::tests::PopUpFixture;
using gantrel::test::eventually;

namespace {

class WaitPopUpTest : public PopUpFixture
{
protected:
    std::shared_ptr<WaitPopUp> showOpen(std::function<void()> action)
    {
        auto popUp = WaitPopUp::show(&container, QStringLiteral("Erasing"), QStringLiteral("Please wait"),
                                     QStringLiteral("OK"), std::move(action));
        dialog = openDialog();
        return popUp;
    }
    void sendEnter(QWidget* target, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), autoRepeat);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    QWidget* focusOr(QWidget* fallback) { return QApplication::focusWidget() ? QApplication::focusWidget() : fallback; }
    ui::MaterialDialog* dialog = nullptr;
};

TEST_F(WaitPopUpTest, WaitingSwallowsKeys)
{
    int ran = 0;
    auto popUp = showOpen([&] { ++ran; });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(popUp->headerIcon()->glyphName(), "UPDATE");
    EXPECT_EQ(popUp->headerIcon()->fill(), QColor("#DB7093"));
    EXPECT_FALSE(popUp->buttonContainer()->isVisible());
    EXPECT_EQ(popUp->progressValue(), -1);
    EXPECT_EQ(popUp->progressIndicator()->maximum(), 0); // indeterminate
    sendEnter(focusOr(dialog));
    QTest::keyClick(focusOr(dialog), Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    // Keys and clicks are handled as they are sent; a close they posted runs now and would
    // start at once.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(dialog->isFullyOpen());
}

TEST_F(WaitPopUpTest, SuccessThenEnterActsOnceAndCloses)
{
    int ran = 0;
    auto popUp = showOpen([&] { ++ran; });
    ASSERT_NE(dialog, nullptr);
    popUp->terminateWaiting(true, QStringLiteral("Done"), QStringLiteral("Erased."));
    ASSERT_TRUE(eventually([&] { return popUp->progressValue() == 0; }));
    EXPECT_EQ(popUp->headerIcon()->glyphName(), "CHECK_CIRCLE");
    EXPECT_EQ(popUp->headerIcon()->fill(), QColor("#8bb63c"));
    EXPECT_TRUE(popUp->buttonContainer()->isVisible());
    EXPECT_EQ(popUp->subHeaderLabel()->text(), "Done");
    EXPECT_EQ(popUp->contentLabel()->text(), "Erased.");
    QWidget* target = focusOr(dialog);
    sendEnter(target);
    sendEnter(target);       // a second press while closing
    sendEnter(target, true); // auto-repeat
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(eventually([&] { return gantrel::tests::dialogsIn(&container).isEmpty(); }));
}

TEST_F(WaitPopUpTest, FailureFromAWorkerThread)
{
    int ran = 0;
    auto popUp = showOpen([&] { ++ran; });
    ASSERT_NE(dialog, nullptr);
    std::thread worker([popUp] { popUp->terminateWaiting(false, QStringLiteral("Failed"), QString()); });
    worker.join();
    ASSERT_TRUE(eventually([&] { return popUp->progressValue() == 0; }));
    EXPECT_EQ(popUp->headerIcon()->glyphName(), "CANCEL");
    EXPECT_EQ(popUp->headerIcon()->fill(), QColor("#d32f2f"));
    EXPECT_TRUE(popUp->contentLabel()->text().isEmpty());
    popUp->button()->click();
    popUp->button()->click();
    EXPECT_EQ(ran, 1);
}

TEST_F(WaitPopUpTest, WaitingOnlyClosesAtOnce)
{
    // Requested and ended from a worker before the UI thread got to it: the order holds.
    std::shared_ptr<WaitPopUp> popUp;
    std::thread worker([&] {
        popUp = WaitPopUp::showWaiting(&container, QStringLiteral("Reading"), QStringLiteral("log"));
        popUp->terminateWaiting(true, QStringLiteral("ignored"), QStringLiteral("ignored"));
    });
    worker.join();
    ASSERT_TRUE(eventually([&] { return popUp->progressValue() == 0; }));
    EXPECT_TRUE(popUp->isWaitingOnly());
    EXPECT_FALSE(popUp->buttonContainer()->isVisible());
    EXPECT_EQ(popUp->headerIcon()->glyphName(), "UPDATE");
    EXPECT_TRUE(eventually([&] { return gantrel::tests::dialogsIn(&container).isEmpty(); }));
}

TEST_F(WaitPopUpTest, AlwaysTheCentreTransition)
{
    PopUpHost::setAnimationSource([] { return false; });
    auto popUp = showOpen(nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->transition(), ui::MaterialDialog::Transition::Center);
}

} // namespace
