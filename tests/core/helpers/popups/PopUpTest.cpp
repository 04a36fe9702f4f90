// Confirmation pop-ups: buttons, header rules, texts, replacement, threads and transitions.
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/popups/PopUp.h"

#include "PopUpFixture.h"
#include "support/utility/Eventually.h"

#include <functional>

#include <QLabel>
#include <QThread>

#include <atomic>
#include <thread>

using namespace gantrel::core::helpers;
using namespace gantrel::core::helpers::popups;
using gantrel::tests::PopUpFixture;
using gantrel::test::eventually;

namespace {

// The shared wait with a limit in milliseconds.
bool waitFor(const std::function<bool()>& condition, int limitMs = 20000)
{
    return gantrel::test::eventually(condition, std::chrono::milliseconds(limitMs));
}

class PopUpTest : public PopUpFixture
{
protected:
    PopUp* popUpOf(ui::MaterialDialog* dialog) { return dialog ? dialog->findChild<PopUp*>() : nullptr; }
    bool shown(QWidget* w) { return w != nullptr && w->property("shown").toBool(); }
};

TEST_F(PopUpTest, OneButtonNotice)
{
    int ran = 0;
    Confirmation::show(&container, QStringLiteral("Attention!"), QStringLiteral("Body"), QStringLiteral("OK"),
                       [&] { ++ran; });
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    PopUp* popUp = popUpOf(dialog);
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(shown(popUp->rightButtonContainer()));
    EXPECT_FALSE(shown(popUp->leftButtonContainer()));
    EXPECT_EQ(popUp->rightButton()->text(), "OK");
    EXPECT_EQ(popUp->headerLabel()->text(), "Attention!");
    ASSERT_NE(popUp->headerBox(), nullptr);
    EXPECT_EQ(popUp->headerIcon()->glyphName(), "WARNING");
    EXPECT_EQ(popUp->headerIcon()->fill(), QColor("#DB7093"));
    EXPECT_EQ(popUp->subHeaderLabel(), nullptr); // Confirmation never shows a sub-header
    EXPECT_EQ(popUp->contentLabel()->textFormat(), Qt::PlainText);

    popUp->rightButton()->click();
    popUp->rightButton()->click(); // a second click during the close transition does nothing
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(eventually([&] { return gantrel::tests::dialogsIn(&container).isEmpty(); }));
}

TEST_F(PopUpTest, AHeaderThatWrapsGetsTheHeightOfAllItsLines)
{
    const QString headers[] = {
        QStringLiteral("Erase"),
        QStringLiteral("Ereignisprotokollspeicher löschen und alle Einträge unwiderruflich entfernen")};
    for (const QString& header : headers) {
        Confirmation::show(
            &container, header, QStringLiteral("Body"), QStringLiteral("OK"), [] {}, QStringLiteral("Cancel"), [] {});
        auto* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        PopUp* popUp = popUpOf(dialog);
        ASSERT_NE(popUp, nullptr);
        QLabel* label = popUp->headerLabel();
        EXPECT_TRUE(waitFor([&] { return label->height() >= label->heightForWidth(label->width()); }, 2000))
            << header.toStdString() << ": " << label->height() << " < " << label->heightForWidth(label->width());
        EXPECT_GE(label->width(), popUp->headerBox()->width() - popUp->headerIcon()->width() - 30);
        popUp->leftButton()->click();
        EXPECT_TRUE(waitFor([&] { return gantrel::tests::dialogsIn(&container).isEmpty(); }));
    }
}

TEST_F(PopUpTest, TwoButtonsOfEqualSizeAndKeys)
{
    int right = 0, left = 0;
    Confirmation::show(
        &container, QStringLiteral("Erase"), QStringLiteral("Sure?"), QStringLiteral("customizer.continue_button"),
        [&] { ++right; }, QStringLiteral("A much longer refusal text"), [&] { ++left; });
    auto* dialog = openDialog();
    PopUp* popUp = popUpOf(dialog);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->rightButton()->text(), "Continue"); // a bundle key shows its text
    EXPECT_TRUE(shown(popUp->leftButtonContainer()));
    EXPECT_EQ(popUp->leftButton()->minimumWidth(), popUp->rightButton()->minimumWidth());
    EXPECT_GE(popUp->rightButton()->minimumWidth(), popUp->leftButton()->sizeHint().width());
    // Escape presses the left (cancel) button once.
    pressKey(dialog, Qt::Key_Escape);
    pressKey(dialog, Qt::Key_Escape);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
}

TEST_F(PopUpTest, EnterPressesTheRightButton)
{
    int right = 0;
    Confirmation::show(
        &container, QStringLiteral("Stop"), QStringLiteral("Stop it?"), QStringLiteral("STOP"), [&] { ++right; },
        QStringLiteral("CANCEL"), [] {});
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    pressKey(dialog, Qt::Key_Return);
    EXPECT_EQ(right, 1);
}

TEST_F(PopUpTest, HeaderRules)
{
    struct Case
    {
        QString header;
        bool headerShown;
    } cases[] = {{QStringLiteral("   "), false},
                 {QString(), false},
                 {QStringLiteral(""), false},
                 {QStringLiteral("\t"), true},
                 {QStringLiteral("Attention!"), true}};
    for (const auto& c : cases) {
        PopUp* popUp = PopUp::create();
        popUp->showConfirmationView(
            &container, c.header, QStringLiteral(" "), QStringLiteral("Body"), QStringLiteral("OK"), [] {}, QString(),
            nullptr);
        EXPECT_EQ(popUp->headerBox() != nullptr, c.headerShown) << c.header.toStdString();
        // A sub-header of blanks stays.
        EXPECT_NE(popUp->subHeaderLabel(), nullptr);
        ASSERT_NE(openDialog(), nullptr);
    }
}

TEST_F(PopUpTest, SecondPopUpReplacesTheFirst)
{
    int first = 0, second = 0;
    Confirmation::show(&container, QStringLiteral("First"), QStringLiteral("1"), QStringLiteral("OK"), [&] { ++first; });
    Confirmation::show(&container, QStringLiteral("Second"), QStringLiteral("2"), QStringLiteral("OK"),
                       [&] { ++second; });
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    PopUp* popUp = popUpOf(dialog);
    EXPECT_EQ(popUp->headerLabel()->text(), "Second");
    EXPECT_EQ(gantrel::tests::dialogsIn(&container).size(), 1);
    pressKey(dialog, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
}

TEST_F(PopUpTest, RequestFromAWorkerThreadIsBuiltOnTheUiThread)
{
    std::atomic<bool> actionOnUiThread{false};
    QThread* ui = QThread::currentThread();
    std::thread worker([&] {
        Confirmation::show(&container, QStringLiteral("From worker"), QStringLiteral("Body"), QStringLiteral("OK"),
                           [&] { actionOnUiThread = QThread::currentThread() == ui; });
    });
    worker.join();
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->thread(), ui);
    PopUp* popUp = popUpOf(dialog);
    EXPECT_EQ(popUp->headerLabel()->text(), "From worker");
    popUp->rightButton()->click();
    EXPECT_TRUE(actionOnUiThread);
}

TEST_F(PopUpTest, AnimationSettingChoosesTheTransition)
{
    PopUpHost::setAnimationSource([] { return false; });
    Confirmation::show(&container, QStringLiteral("Off"), QStringLiteral("Body"), QStringLiteral("OK"), [] {});
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->transition(), ui::MaterialDialog::Transition::None);
    PopUpHost::setAnimationSource([] { return true; });
    Confirmation::show(&container, QStringLiteral("On"), QStringLiteral("Body"), QStringLiteral("OK"), [] {});
    // The second request replaces the first once the UI thread has run it.
    EXPECT_TRUE(eventually([&] {
        const auto dialogs = gantrel::tests::dialogsIn(&container);
        return dialogs.size() == 1 && dialogs[0]->transition() == ui::MaterialDialog::Transition::Center
               && dialogs[0]->isFullyOpen();
    }));
}

TEST_F(PopUpTest, OverlayClickAndNoActionChangeNothing)
{
    Confirmation::show(&container, QStringLiteral("No buttons"), QStringLiteral("Body"), QStringLiteral("OK"), nullptr);
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    PopUp* popUp = popUpOf(dialog);
    EXPECT_FALSE(shown(popUp->rightButtonContainer()));
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    // The click is handled as it is sent; a close it posted runs now and would start at once.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(dialog->isFullyOpen());
    popUp->close(); // from any thread; posted
    EXPECT_TRUE(eventually([&] { return gantrel::tests::dialogsIn(&container).isEmpty(); }));
}

TEST_F(PopUpTest, ChargerViewKeepsItsTexts)
{
    PopUp* popUp = PopUp::create(PopUp::kChargerView);
    ASSERT_NE(popUp, nullptr);
    popUp->showConfirmationView(
        &container, QStringLiteral("Continue"), [] {}, QStringLiteral("Cancel"), [] {});
    EXPECT_EQ(popUp->headerLabel()->text(), "IMPORTANT");
    EXPECT_NE(popUp->dialog()->findChild<QLabel*>(QStringLiteral("contentLabel1")), nullptr);
    EXPECT_EQ(PopUp::create(QStringLiteral("NoSuchView")), nullptr);
}

} // namespace
