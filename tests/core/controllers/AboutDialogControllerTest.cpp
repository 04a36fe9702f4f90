// The about window: role texts, the hidden trigger, the caution language, the remote-support
// panel driven by a fake client, and the panel where remote support is not set up.
#include "core/controllers/AboutDialogController.h"

#include "core/remote/RemoteCustomerAuthenticator.h"
#include "support/utility/Eventually.h"
#include "utility/Secrets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace gantrel::core;
using gantrel::core::controllers::AboutDialogController;
using remote::ClientState;

namespace {

// Stands in for the remote client: it records what the controller asks for and keeps the
// listeners, through which a test plays the server's side.
class FakeClient : public remote::RemoteCustomerAuthenticator
{
public:
    // Nothing is connected here. The listeners are only stored, so no state or chat message
    // arrives until a test calls them, and they are empty until start has run.
    void start(const QString& name, StateListener state, ChatListener chat) override
    {
        started.push_back(name);
        stateListener = std::move(state);
        chatListener = std::move(chat);
    }
    void acceptRequest(const remote::Session& s) override { accepted.push_back(s.id); }
    void declineRequest(const remote::Session& s) override { declined.push_back(s.id); }
    void sendMessage(const QString& text) override { sent.push_back(text); }
    void destroy() override { ++destroyed; }
    std::optional<remote::Session> getSession() const override { return session; }
    std::optional<remote::RemoteUser> getRegisteredUser() const override { return user; }

    std::vector<QString> started, accepted, declined, sent;
    int destroyed = 0;
    StateListener stateListener;
    ChatListener chatListener;
    // Tests set these two before they deliver a state, because the panel takes the support
    // person's name and the client's id from them.
    std::optional<remote::Session> session;
    std::optional<remote::RemoteUser> user;
};

// A controller with its view, a fake client and a clock the test sets by hand. The root is
// declared after the controller, so it is destroyed first, while the controller still exists.
struct Window
{
    std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
    std::int64_t now = 0;
    std::unique_ptr<AboutDialogController> controller;
    std::unique_ptr<QWidget> root;

    explicit Window(auth::AuthRoles role, const QString& language = QStringLiteral("en"))
    {
        AboutDialogController::Context context;
        context.role = role;
        context.version = QStringLiteral("2.29");
        // Holds just the text of the continue button. The language passed along decides which
        // caution box the view gets.
        context.bundle = helpers::MessageBundle::parse("button_continue=CONTINUE\n", language);
        context.client = client;
        // The clock reads this object's field, so the window must stay where it was built for as
        // long as the controller lives.
        context.clock = [this] { return now; };
        controller = std::make_unique<AboutDialogController>(context);
        root.reset(controller->createView());
        root->show();
    }
    // Sets the time before the click, so the gaps between clicks are exact and do not depend on
    // how fast the test runs.
    void clickLogoAt(std::int64_t ms)
    {
        now = ms;
        QTest::mouseClick(controller->velkoLogo(), Qt::LeftButton);
    }
    QString step() const { return controller->visibleStep()->objectName(); }
    // Calls the state listener from a worker thread, as a client off the UI thread would, and
    // returns once the panel has taken the state in. Call openAndStart first: the listener is
    // empty before that.
    void deliver(ClientState state)
    {
        std::thread worker([this, state] { client->stateListener(state); });
        worker.join();
        // The state was posted to the UI thread before the join: a short pump runs it and what
        // it posts in turn.
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }
    // Opens the panel and registers under the name Anna. The Return key in the name field starts
    // the client, which hands the fake its listeners.
    void openAndStart()
    {
        controller->initializeRemoteClient();
        controller->clientNameTextField()->setText(QStringLiteral("Anna"));
        QTest::keyClick(controller->clientNameTextField(), Qt::Key_Return);
    }
};

// The 500 ms limit is for the gap between neighbouring clicks and not for all three: they span 800
// ms here, with gaps of 400.
TEST(AboutDialogControllerTest, TripleClickWithin500msOpensThePanel)
{
    Window w(auth::AuthRoles::BASIC);
    EXPECT_EQ(w.controller->lblVersion()->text(), "Gantrel v2.29");
    EXPECT_EQ(w.controller->lblRole()->text(), "Basic");
    EXPECT_FALSE(w.controller->isPanelOpen());
    w.clickLogoAt(10000);
    w.clickLogoAt(10400);
    w.clickLogoAt(10800);
    EXPECT_TRUE(w.controller->isPanelOpen());
    EXPECT_EQ(w.step(), "enterNameStepBox");
    EXPECT_EQ(w.root->window()->windowTitle(), "Remote Support Session");
}

// The third click comes 600 ms after the second, so it counts as a new first one. With 11400 and
// 11900 the count reaches three, the last gap being exactly 500.
TEST(AboutDialogControllerTest, ASlowClickStartsTheCountAgain)
{
    Window w(auth::AuthRoles::DEALER);
    w.clickLogoAt(10000);
    w.clickLogoAt(10400);
    w.clickLogoAt(11000);
    EXPECT_FALSE(w.controller->isPanelOpen());
    w.clickLogoAt(11400);
    w.clickLogoAt(11900);
    EXPECT_TRUE(w.controller->isPanelOpen());

    AboutDialogController::RemoteSupportTrigger trigger;
    EXPECT_FALSE(trigger.click(0));
    EXPECT_FALSE(trigger.click(500));
    EXPECT_TRUE(trigger.click(1000)); // 500 ms apart still counts
    // Firing clears the count, so opening again would take three more clicks.
    EXPECT_EQ(trigger.count(), 0);
}

// Four quick clicks would be enough for the basic role, but for the service role they leave the
// panel closed.
TEST(AboutDialogControllerTest, OtherRolesHaveNoTrigger)
{
    Window w(auth::AuthRoles::VELKO_SERVICE);
    EXPECT_EQ(w.controller->lblRole()->text(), "Service");
    for (int ms : {10000, 10100, 10200, 10300})
        w.clickLogoAt(ms);
    EXPECT_FALSE(w.controller->isPanelOpen());
    // A role may have no text at all, in which case the label stays empty.
    EXPECT_EQ(AboutDialogController::roleText(auth::AuthRoles::VELKO_PRODUCTION), "");
    EXPECT_EQ(AboutDialogController::roleText(auth::AuthRoles::OEM_PRODUCTION), "OEM Production");
}

TEST(AboutDialogControllerTest, CautionTextFollowsTheLanguage)
{
    Window de(auth::AuthRoles::BASIC, QStringLiteral("de"));
    EXPECT_NE(de.root->findChild<QWidget*>("germanWarningBox"), nullptr);
    EXPECT_EQ(de.root->findChild<QWidget*>("englishWarningBox"), nullptr);
    // Chinese has no caution box of its own and gets the English one. Just one of the two boxes is
    // in the view, so the other cannot be found by its name.
    Window zh(auth::AuthRoles::BASIC, QStringLiteral("zh"));
    EXPECT_EQ(zh.root->findChild<QWidget*>("germanWarningBox"), nullptr);
    EXPECT_NE(zh.root->findChild<QWidget*>("englishWarningBox"), nullptr);
    EXPECT_EQ(zh.root->findChild<QPushButton*>("continueButton")->text(), "CONTINUE");
}

// Registers without typing a name. The client must not be started, and remote support must not
// count as started either.
TEST(AboutDialogControllerTest, EmptyNameStartsNothing)
{
    Window w(auth::AuthRoles::BASIC);
    w.controller->initializeRemoteClient();
    w.controller->registerClientOnServerClick();
    EXPECT_TRUE(w.client->started.empty());
    EXPECT_FALSE(w.controller->remoteSupportStarted());
}

TEST(AboutDialogControllerTest, WithoutRemoteSupportThePanelSaysItIsNotSetUpAndWhy)
{
    AboutDialogController::Context context;
    context.role = auth::AuthRoles::BASIC;
    context.version = QStringLiteral("2.29");
    // The reason given here has to reach the user, which is why the test looks for the quoted
    // setting name in the shown text.
    context.clientProblem =
        QStringLiteral("Remote support is not set up: The deployment setting \"remote.host\" is not set");
    AboutDialogController controller(context); // no client: remote support is not set up here
    std::unique_ptr<QWidget> root(controller.createView());
    controller.initializeRemoteClient();
    ASSERT_TRUE(controller.isPanelOpen());
    // The step for connection errors is used for this case too, so its text has to be replaced: a
    // message about the connection would point the user to the wrong cause.
    EXPECT_EQ(controller.visibleStep()->objectName(), "connectionErrorBox");
    const QString shown = controller.visibleStep()->findChild<QLabel*>(QStringLiteral("l3"))->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Remote support is not set up on this installation.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\"remote.host\""))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("connection"))) << shown.toStdString();
    // Saves a picture of the panel only when the variable names a folder; a normal run skips this.
    if (const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        root->show();
        QCoreApplication::processEvents();
        root->grab().save(dir + QStringLiteral("/about_remote_not_set_up.png"));
    }
    // Even with a name filled in, registering without a client must neither start anything nor
    // leave the message.
    controller.clientNameTextField()->setText(QStringLiteral("Anna"));
    controller.registerClientOnServerClick();
    EXPECT_EQ(controller.visibleStep()->objectName(), "connectionErrorBox");
    EXPECT_FALSE(controller.remoteSupportStarted());
}

TEST(AboutDialogControllerTest, TheApplicationContextKeepsWhyRemoteSupportIsNotSetUp)
{
    QTemporaryDir home;
    // Points the settings at a file that does not exist in a new temporary folder, so remote.host
    // is missing whatever the machine has configured.
    gantrel::utility::Secrets::setFilePathForTesting(home.filePath(QStringLiteral("none.properties")));
    // Drops a client left over from earlier, which would hide the missing setting.
    remote::RemoteCustomerAuthenticator::setInstanceForTesting(nullptr);
    const AboutDialogController::Context context = AboutDialogController::applicationContext();
    // The path and the instance are shared by the whole process. Both are put back before the
    // checks, so later tests do not read from the temporary folder.
    gantrel::utility::Secrets::setFilePathForTesting(gantrel::utility::Secrets::defaultFilePath());
    remote::RemoteCustomerAuthenticator::setInstanceForTesting(nullptr);
    EXPECT_EQ(context.client, nullptr);
    EXPECT_TRUE(context.clientProblem.contains(QStringLiteral("remote.host"))) << context.clientProblem.toStdString();
}

// The window opens at the about box's size; the panel's steps need more (the caution text, the
// chat with its input line), so opening the panel makes room for them.
TEST(AboutDialogControllerTest, OpeningThePanelGivesTheWindowRoomForEveryStep)
{
    // The window takes its client from the shared instance, so the fake has to be in place before
    // it opens. It is removed right after, to keep it out of other tests.
    remote::RemoteCustomerAuthenticator::setInstanceForTesting(std::make_shared<FakeClient>());
    // The window deletes itself on closing, so it is held by a guarded pointer that turns null
    // then.
    const QPointer<QWidget> window = AboutDialogController::openWindow(nullptr);
    remote::RemoteCustomerAuthenticator::setInstanceForTesting(nullptr);
    ASSERT_NE(window, nullptr);
    auto* controller = window->findChild<AboutDialogController*>();
    ASSERT_NE(controller, nullptr);
    // Taken before the panel opens, as the size to compare with afterwards.
    const QSize aboutBox = window->size();
    controller->initializeRemoteClient();
    ASSERT_EQ(controller->visibleStep()->objectName(), "enterNameStepBox");
    // The size hint of the view with its panel open is the least the window has to offer in both
    // directions.
    const QSize panel = controller->root()->sizeHint();
    EXPECT_GE(window->width(), panel.width());
    EXPECT_GE(window->height(), panel.height());
    EXPECT_GT(window->height(), aboutBox.height());
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window keeps a fixed size";
    window->close(); // deletes itself
}

// Walks one session from login to the chat and checks after each state which step is visible. The
// fake's user and session are filled in before the state that needs them.
TEST(AboutDialogControllerTest, PanelFollowsTheClientStates)
{
    Window w(auth::AuthRoles::BASIC);
    w.openAndStart();
    ASSERT_EQ(w.client->started, std::vector<QString>{"Anna"});

    w.deliver(ClientState::LOGGING_IN);
    EXPECT_EQ(w.step(), "waitBox");
    // A progress bar with a maximum of 0 runs as a busy indicator. The maximum of 100 after login
    // ends that.
    EXPECT_EQ(w.controller->waitProgressIndicator()->maximum(), 0);

    w.client->user = remote::RemoteUser{QStringLiteral("U-4711"), QStringLiteral("Anna")};
    w.deliver(ClientState::LOGGED_IN);
    EXPECT_EQ(w.step(), "showIDStepVBox");
    EXPECT_EQ(w.controller->clientIDLbl()->text(), "U-4711");
    EXPECT_EQ(w.controller->waitProgressIndicator()->maximum(), 100);

    // Accept without a known session does nothing.
    w.controller->acceptRequestClick();
    EXPECT_TRUE(w.client->accepted.empty());

    w.client->session = remote::Session{
        QStringLiteral("S1"), {QStringLiteral("E1"), QStringLiteral("<b>Eve</b>")}, QStringLiteral("Anna"), {}, false};
    w.deliver(ClientState::WAITING_CLIENT_APPROVAL);
    EXPECT_EQ(w.step(), "grantPermissionStepVBox");
    // The name comes from the other side, so it must appear as typed. As plain text the tags are
    // shown; as rich text the label would print a bold Eve.
    EXPECT_EQ(w.controller->supportNameLbl(0)->text(), "<b>Eve</b>");
    EXPECT_EQ(w.controller->supportNameLbl(0)->textFormat(), Qt::PlainText);

    w.controller->acceptRequestClick();
    EXPECT_EQ(w.client->accepted, std::vector<QString>{"S1"});
    // Accepting shows the wait step at once, without a new state from the client.
    EXPECT_EQ(w.step(), "waitBox");

    w.deliver(ClientState::IN_SESSION);
    EXPECT_EQ(w.step(), "permissionGrantedStepVBox");
    w.deliver(ClientState::IN_SESSION_SOCKET);
    EXPECT_EQ(w.step(), "chatBox");
    EXPECT_TRUE(w.controller->chatContent()->findChildren<QLabel*>().isEmpty());
    // The chat step has its own label for the support person's name, which must be filled like the
    // first one.
    EXPECT_EQ(w.controller->supportNameLbl(2)->text(), "<b>Eve</b>");

    // Losing the internet does not throw the user out of a running chat.
    w.deliver(ClientState::INTERNET_NOT_AVAILABLE);
    EXPECT_EQ(w.step(), "chatBox");

    // After CONTINUE, closing the window ends remote support.
    w.root->close();
    EXPECT_EQ(w.client->destroyed, 1);
}

// Declining passes the session's id to the client and goes back to the id step at once, so another
// request can follow.
TEST(AboutDialogControllerTest, DeclineReturnsToTheId)
{
    Window w(auth::AuthRoles::BASIC);
    w.openAndStart();
    w.client->session = remote::Session{QStringLiteral("S2"), {}, {}, {}, false};
    w.deliver(ClientState::WAITING_CLIENT_APPROVAL);
    w.controller->declineRequestClick();
    EXPECT_EQ(w.client->declined, std::vector<QString>{"S2"});
    EXPECT_EQ(w.step(), "showIDStepVBox");
}

TEST(AboutDialogControllerTest, ChatLinesAndInput)
{
    Window w(auth::AuthRoles::BASIC);
    w.openAndStart();
    w.client->session = remote::Session{QStringLiteral("S3"), {QStringLiteral("E"), QStringLiteral("Eve")}, {}, {}, true};
    w.deliver(ClientState::IN_SESSION_SOCKET);

    // Blanks alone are not sent, and the input keeps them. A real text is sent without its outer
    // blanks and the field is then cleared.
    w.controller->chatInput()->setText(QStringLiteral("   "));
    w.controller->sendMessage();
    EXPECT_TRUE(w.client->sent.empty());
    EXPECT_EQ(w.controller->chatInput()->text(), "   ");
    w.controller->chatInput()->setText(QStringLiteral("  hello  "));
    w.controller->sendMessage();
    EXPECT_EQ(w.client->sent, std::vector<QString>{"hello"});
    EXPECT_TRUE(w.controller->chatInput()->text().isEmpty());

    // Built from local date and time, so the expected 14:05 holds in any time zone.
    const QDateTime at(QDate(2024, 5, 6), QTime(14, 5));
    remote::ChatMessage first{*w.client->session,
                              QStringLiteral("hello"),
                              {QStringLiteral("C1"), QStringLiteral("Anna")},
                              at.toMSecsSinceEpoch()};
    remote::ChatMessage second{*w.client->session,
                               QStringLiteral("<i>hi</i>"),
                               {QStringLiteral("E"), QStringLiteral("Eve")},
                               at.toMSecsSinceEpoch()};
    // Sends Anna's line first and then eleven from Eve, twelve in all. Joining each worker before
    // the next starts keeps the order fixed.
    for (int i = 0; i < 12; ++i) {
        std::thread worker([&] { w.client->chatListener(i == 0 ? first : second); });
        worker.join();
    }
    const auto chatLines = [&] { return w.controller->chatContent()->findChildren<QLabel*>("chatLine"); };
    // The lines are added on the UI thread after the listener returns, so the test waits for the
    // count. It stops here if lines are missing, since the next checks index into the list.
    ASSERT_TRUE(gantrel::test::eventually([&] { return chatLines().size() == 12; })) << chatLines().size();
    const auto lines = chatLines();
    EXPECT_EQ(lines[0]->text(), "14:05 : Anna >> hello");
    // Every line but the first starts with two line breaks, which set the messages apart. The tags
    // stay visible because the label shows plain text.
    EXPECT_EQ(lines[1]->text(), "\n\n14:05 : Eve >> <i>hi</i>");
    EXPECT_EQ(lines[1]->textFormat(), Qt::PlainText);
    QScrollBar* bar = w.controller->chatScroll()->verticalScrollBar();
    // The view must have scrolled down to the newest message.
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
