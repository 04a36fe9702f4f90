// The main window's Quorra dialogs: built over the root stack when first asked for and afresh
// after the next layout, the flash-fix dialog's panels and buttons, the online invitation's
// buttons and the warning's skip.
#include "core/controllers/quorra/QorMainWindowDialogs.h"

#include "support/utility/Eventually.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace gantrel::core;
using controllers::QorMainWindowDialogs;
using helpers::ui::MaterialDialog;

namespace {

using ::gantrel::test::eventually;

// Stands in for the main window: a shown top-level widget with one child of the same size that the
// dialogs are laid over. The child is owned by window through Qt's parent link, so the raw pointer
// needs no delete and holds as long as the struct lives.
struct RootStack
{
    // Must stay declared before rootStack, whose initialiser takes its address; members are
    // initialised in the order of declaration.
    QWidget window;
    QWidget* rootStack = new QWidget(&window);
    RootStack()
    {
        window.resize(1000, 700);
        rootStack->resize(1000, 700);
        window.show();
    }
};

// Asks body() for the box first and then searches that box's descendants, so a button of the same
// name in another box is not picked up. An unknown box or button gives null.
QPushButton* buttonIn(QorMainWindowDialogs& dialogs, const char* box, const char* name)
{
    QWidget* body = dialogs.body(QString::fromLatin1(box));
    return body ? body->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

TEST(QorMainWindowDialogsTest, DialogsOverTheRootStack)
{
    // Set on the class, so it has to come before the first dialog is built. The isOpen() checks
    // below read the state straight after a click, without waiting for an animation.
    MaterialDialog::setDefaultTimings({0});
    RootStack view;
    QorMainWindowDialogs dialogs;
    EXPECT_EQ(dialogs.onlineDialog(), nullptr); // no layout yet
    dialogs.createDialoges(view.rootStack);
    EXPECT_TRUE(view.rootStack->findChildren<MaterialDialog*>().isEmpty()); // each waits to be asked for
    // Calling the three getters while this list is made is what builds the dialogs: the root stack
    // had no MaterialDialog child a line earlier.
    for (MaterialDialog* d : {dialogs.onlineDialog(), dialogs.onlineWarningDialog(), dialogs.fwFlashFixDialog()}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->dialogContainer(), view.rootStack);
        EXPECT_FALSE(d->overlayClose());
        EXPECT_EQ(d->transition(), MaterialDialog::Transition::Center);
    }
    EXPECT_EQ(dialogs.parentPane()->width(), 550);
    // body() takes names from more than one dialog: these panels, and further down the boxes of
    // the online and the warning dialog. The streamed name tells which one is missing when the
    // check fails.
    for (const char* name : {"driveSystemDisabledBox", "securityPatchNeededBox", "waitBox", "waitUpdateSettingsBox",
                             "recoveryInterruptedBox", "successBox", "configurationLostBox", "motorUpdatedNoFurtherUpdate",
                             "onlyRecovered", "configurationLostNoFurtherUpdate", "updateMsgLbl2"})
        EXPECT_NE(dialogs.body(QString::fromLatin1(name)), nullptr) << name;

    // The flash-fix dialog is enabled whenever it opens; CLOSE closes it.
    dialogs.fwFlashFixDialog()->setEnabled(false);
    // The dialog was disabled just before, so the next check passes only if showDialog() itself
    // enables it again.
    dialogs.fwFlashFixDialog()->showDialog();
    EXPECT_TRUE(dialogs.fwFlashFixDialog()->isEnabled());
    dialogs.parentPane()->setCurrentWidget(dialogs.body(QStringLiteral("driveSystemDisabledBox")));
    buttonIn(dialogs, "driveSystemDisabledBox", "closeDisabled")->click();
    EXPECT_FALSE(dialogs.fwFlashFixDialog()->isOpen());

    // The buttons reach their handlers.
    struct Case
    {
        const char* box;
        const char* button;
        // A signal is a member function, so the table can hold its address and connect() takes it
        // as it is. Two buttons in different dialogs share fwUpdateClicked, which is why each row
        // names its box as well.
        void (QorMainWindowDialogs::*signal)();
    } cases[] = {
        {"onlineDialogBox", "fwUpdateButton", &QorMainWindowDialogs::fwUpdateClicked},
        {"onlineDialogBox", "skipFwUpdateButton", &QorMainWindowDialogs::skipFwUpdateClicked},
        {"onlineWarningConfirmBox", "fwUpdateButton1", &QorMainWindowDialogs::fwUpdateClicked},
        {"securityPatchNeededBox", "flashFixConsentButton", &QorMainWindowDialogs::flashFixConsentClicked},
        {"securityPatchNeededBox", "flashFixNoConsentButton", &QorMainWindowDialogs::flashFixNoConsentClicked},
        {"successBox", "continueFurtherUpdate", &QorMainWindowDialogs::continueToBundleUpdateClicked},
        {"configurationLostFurtherUpdate", "velkoSupportLink", &QorMainWindowDialogs::supportLinkClicked},
    };
    for (const auto& c : cases) {
        int emitted = 0;
        // The lambda refers to the row's local counter, and the connection would otherwise last as
        // long as dialogs. It is cut at the end of the row, before the counter goes out of scope
        // and before another row uses the same signal.
        const auto connection = QObject::connect(&dialogs, c.signal, [&] { ++emitted; });
        QPushButton* button = buttonIn(dialogs, c.box, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        // click() works on a button that is not on screen but does nothing on a disabled one, so a
        // count of 1 also shows that the button is enabled.
        button->click();
        EXPECT_EQ(emitted, 1) << c.button;
        QObject::disconnect(connection);
    }
    // Skip of the warning dialog closes it.
    dialogs.onlineWarningDialog()->showDialog();
    // The dialog was opened just before; without that, isOpen() would be false even if the button
    // did nothing.
    buttonIn(dialogs, "onlineWarningConfirmBox", "skipFwUpdate1Button")->click();
    EXPECT_FALSE(dialogs.onlineWarningDialog()->isOpen());
}

TEST(QorMainWindowDialogsTest, TheNextLayoutBuildsTheDialogsAfreshOverItsRootStack)
{
    // Both stacks are declared before dialogs and so are destroyed after it; the dialogs object
    // never outlives the widgets it was given.
    RootStack first;
    RootStack second;
    QorMainWindowDialogs dialogs;
    dialogs.createDialoges(first.rootStack);
    // A QPointer turns null by itself when its object is destroyed, so the old dialog's end can be
    // watched without touching a dangling pointer.
    QPointer<MaterialDialog> old = dialogs.fwFlashFixDialog();
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(dialogs.fwFlashFixDialog(), old); // built once per layout

    dialogs.createDialoges(second.rootStack);
    // Waits rather than checks at once, as the old dialog need not be gone yet when
    // createDialoges() returns.
    ASSERT_TRUE(eventually([&] { return old.isNull(); }));
    MaterialDialog* again = dialogs.fwFlashFixDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->dialogContainer(), second.rootStack);
    // The name lookup and the getter must agree on the pane of the new dialog, not on a pointer
    // kept from the first layout.
    EXPECT_EQ(dialogs.flashFixWidget(QStringLiteral("parentPane")), dialogs.parentPane());
}

TEST(QorMainWindowDialogsTest, ProminentPanelIsShownAndEnabled)
{
    RootStack view;
    QorMainWindowDialogs dialogs;
    dialogs.createDialoges(view.rootStack);
    // Asking for the pane is enough to build the flash-fix dialog. It is not opened in this case,
    // since the current panel and the enabled flags can be read without it being on screen.
    QStackedWidget* pane = dialogs.parentPane();
    ASSERT_NE(pane, nullptr);
    QWidget* first = pane->currentWidget();
    QWidget* wait = dialogs.flashFixWidget(QStringLiteral("waitBox"));
    QWidget* success = dialogs.flashFixWidget(QStringLiteral("successBox"));
    QWidget* lost = dialogs.flashFixWidget(QStringLiteral("configurationLostBox"));
    dialogs.selectProminentContainer(wait);
    EXPECT_EQ(pane->currentWidget(), wait);
    EXPECT_TRUE(wait->isEnabled());
    EXPECT_TRUE(first->isEnabled()); // the panel shown so far is left as it was
    EXPECT_FALSE(lost->isEnabled());
    dialogs.selectProminentContainer(success);
    EXPECT_EQ(pane->currentWidget(), success);
    EXPECT_TRUE(success->isEnabled());
    // Not one of its panels (an inner pane, a stranger): nothing changes.
    dialogs.selectProminentContainer(dialogs.flashFixWidget(QStringLiteral("motorUpdated")));
    QWidget stranger;
    dialogs.selectProminentContainer(&stranger);
    EXPECT_EQ(pane->currentWidget(), success);
}

} // namespace
