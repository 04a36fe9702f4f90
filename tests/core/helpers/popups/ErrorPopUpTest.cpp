// The error pop-up: its one button, the sub-header rule, the root stack, the fixed transition.
#include "core/helpers/popups/ErrorPopUp.h"

#include "PopUpFixture.h"

#include <thread>

using namespace gantrel::core::helpers;
using namespace gantrel::core::helpers::popups;
using gantrel::tests::PopUpFixture;
using gantrel::test::eventually;

namespace {

class ErrorPopUpTest : public PopUpFixture
{
protected:
    // openDialog gives null if no dialog opens in time. Passing that null on lets the test fail at
    // its own check instead of crashing here.
    ErrorPopUp* popUpOf(ui::MaterialDialog* dialog) { return dialog ? dialog->findChild<ErrorPopUp*>() : nullptr; }
};

TEST_F(ErrorPopUpTest, WithoutActionTheButtonStillCloses)
{
    ErrorPopUp::show(&container, QStringLiteral("Folder"), QStringLiteral("The folder cannot be used."),
                     QStringLiteral("OK"));
    auto* dialog = openDialog();
    ErrorPopUp* popUp = popUpOf(dialog);
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(popUp->button()->isVisible());
    EXPECT_EQ(popUp->headerIcon()->glyphName(), "CANCEL");
    EXPECT_EQ(popUp->headerIcon()->fill(), QColor("#d32f2f"));
    EXPECT_EQ(popUp->subHeaderLabel()->text(), "Folder");
    // No action was given to show(), so the click has only the closing to do. The dialog leaves
    // the container some time later, hence the wait.
    popUp->button()->click();
    EXPECT_TRUE(eventually([&] { return gantrel::tests::dialogsIn(&container).isEmpty(); }));
}

TEST_F(ErrorPopUpTest, EmptySubHeaderIsRemovedAndEscapeActsOnce)
{
    int ran = 0;
    ErrorPopUp::show(&container, QString(), QStringLiteral("<b>not bold</b>"), QStringLiteral("OK"), [&] { ++ran; });
    auto* dialog = openDialog();
    ErrorPopUp* popUp = popUpOf(dialog);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->subHeaderLabel(), nullptr);
    EXPECT_EQ(popUp->contentLabel()->textFormat(), Qt::PlainText);
    // Escape runs the action and starts the closing; Return then reaches a pop-up that has already
    // been answered and must not run the action again.
    pressKey(dialog, Qt::Key_Escape);
    pressKey(dialog, Qt::Key_Return);
    EXPECT_EQ(ran, 1);
}

TEST_F(ErrorPopUpTest, BlockAllUsesTheRootStackAndKeepsThePagePopUp)
{
    QWidget root;
    root.resize(900, 700);
    auto* page = new QWidget(&root);
    page->resize(600, 500);
    root.show();
    // showAndBlockAll takes no container and gets it from this source, so the source has to be set
    // before the worker starts.
    PopUpHost::setRootStackSource([&root] { return &root; });
    PopUpHost::setAnimationSource([] { return false; });
    ErrorPopUp::show(page, QStringLiteral("Page"), QStringLiteral("page error"), QStringLiteral("OK"));
    std::thread worker(
        [] { ErrorPopUp::showAndBlockAll(QStringLiteral("All"), QStringLiteral("blocks all"), QStringLiteral("OK")); });
    // The join only means that the request was made. The dialog appears once openDialog lets this
    // thread handle its events.
    worker.join();
    auto* pageDialog = openDialog(page);
    auto* rootDialog = openDialog(&root);
    ASSERT_NE(pageDialog, nullptr);
    ASSERT_NE(rootDialog, nullptr);
    // The animation setting does not apply to the error pop-up.
    EXPECT_EQ(rootDialog->transition(), ui::MaterialDialog::Transition::Center);
    // The dialog has to cover the whole root, and not just the 600 by 500 page inside it.
    EXPECT_EQ(rootDialog->geometry(), root.rect());
}

} // namespace
