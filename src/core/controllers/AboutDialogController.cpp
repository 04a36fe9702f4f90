/*
 * Drives the about window and its remote support panel on top of a Designer form and a shared
 * client object. openWindow() gathers the application context, creates the controller as a child
 * of the dialog and lays the built view into it. Presses on the logo go through eventFilter() to
 * the click trigger, which brings in the session page; registering a name there starts the client
 * with two listeners. Those listeners may run on another thread, so they store the session under a
 * mutex and post the rest to the UI thread, where applyState() picks the step to show. View
 * methods need createView() to have run first.
 */
#include "core/controllers/AboutDialogController.h"

#include "assets/views/ui_AboutDialog.h"

#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace gantrel::core::controllers {

using remote::ClientState;

// ---- trigger -----------------------------------------------------------------------------

bool AboutDialogController::RemoteSupportTrigger::click(std::int64_t nowMs)
{
    // The gap is measured from the previous click, not from the first of the series. Clicks at
    // 1000, 1400 and 1800 count 1, 2, 3 and fire; a click at 1501 after one at 1000 is 501 ms
    // later and starts again at 1.
    if (nowMs - m_lastClick < 501)
        ++m_count;
    else
        m_count = 1;
    // Stored for a late click too, since that click is the first of a new series.
    m_lastClick = nowMs;
    if (m_count >= 3) {
        // Starting from zero means a fourth quick click counts as 1, so firing again takes three
        // more clicks.
        m_count = 0;
        return true;
    }
    return false;
}

// ---- construction ------------------------------------------------------------------------

AboutDialogController::Context AboutDialogController::applicationContext()
{
    Context context;
    context.role = ServiceGantrelApp::getRole();
    context.version = ServiceGantrelApp::getGantrelVersion();
    // A missing bundle is tolerated: it stays null, and initialize() then treats the language as
    // not German.
    try {
        context.bundle = ServiceGantrelApp::getCoreBundle();
    } catch (...) {
        context.bundle = nullptr;
    }
    // On failure the client stays null, and that null is what the other methods test to tell that
    // remote support is unavailable.
    try {
        context.client = remote::RemoteCustomerAuthenticator::getInstance();
    } catch (const std::exception& e) {
        // Remote support not set up here: the about box works all the same, and the panel says why.
        context.clientProblem = QString::fromUtf8(e.what());
        if (auto console = utility::OutputConsole::instance())
            console->debugError(context.clientProblem);
    }
    context.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return context;
}

AboutDialogController::AboutDialogController(Context context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    // eventFilter() calls the clock without a check, and calling an empty std::function throws, so
    // a context built without one gets the system clock here.
    if (!m_context.clock)
        m_context.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// Defined here because the header only forward-declares Ui::AboutDialog, and unique_ptr needs the
// complete type to delete it.
AboutDialogController::~AboutDialogController() = default;

// m_ui owns only the struct of widget pointers; the widgets themselves belong to the root, which
// the caller must place or delete. initialize() comes last because it rearranges widgets that
// setupUi() has to create first.
QWidget* AboutDialogController::createView()
{
    m_ui = std::make_unique<Ui::AboutDialog>();
    m_root = new QWidget;
    m_ui->setupUi(m_root);
    ViewLoader::resolveTexts(m_root, m_context.bundle);
    // Texts of the engineer and the server are shown as they are, never as markup.
    for (QLabel* label : m_root->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    helpers::IconFont::apply(m_ui->chatSend, 15);
    m_ui->chatSend->setText(helpers::IconFont::glyph(QStringLiteral("SEND")));
    m_ui->chatSend->setDefault(true);

    connect(m_ui->continueButton, &QPushButton::clicked, this, &AboutDialogController::registerClientOnServerClick);
    connect(m_ui->clientNameTextField, &QLineEdit::returnPressed, this,
            &AboutDialogController::registerClientOnServerClick);
    connect(m_ui->acceptRequestButton, &QPushButton::clicked, this, &AboutDialogController::acceptRequestClick);
    connect(m_ui->declineRequestButton, &QPushButton::clicked, this, &AboutDialogController::declineRequestClick);
    connect(m_ui->chatSend, &QPushButton::clicked, this, &AboutDialogController::sendMessage);
    connect(m_ui->chatInput, &QLineEdit::returnPressed, this, &AboutDialogController::sendMessage);
    // A chat line may change the scroll range after its layout; keep the end in view.
    QScrollBar* chatBar = m_ui->chatScroll->verticalScrollBar();
    // The flag is false until the first chat message arrives, so range changes before that leave
    // the scroll position alone.
    connect(chatBar, &QScrollBar::rangeChanged, this, [this, chatBar](int, int max) {
        if (m_scrollToEnd)
            chatBar->setValue(max);
    });
    connect(m_ui->connectionErrorCloseButton, &QPushButton::clicked, this, &AboutDialogController::close);
    initialize();
    return m_root;
}

void AboutDialogController::initialize()
{
    // Only the about box at first.
    m_ui->aboutStackPane->removeWidget(m_ui->sessionVBox);
    m_ui->sessionVBox->hide();
    // Taking a page off a stacked widget does not delete it. The root becomes its parent, so it is
    // still destroyed with the view, until initializeRemoteClient() puts it back on the stack.
    m_ui->sessionVBox->setParent(m_root);
    m_ui->sessionVBox->hide();

    const bool german = m_context.bundle && m_context.bundle->language() == QStringLiteral("de");
    // The warning in the other language is deleted, which also takes it out of its layout. With a
    // "de" bundle the English box goes; with another language or no bundle the German one goes.
    // The pointer is then cleared so that it does not dangle.
    delete (german ? m_ui->englishWarningBox : m_ui->germanWarningBox);
    (german ? m_ui->englishWarningBox : m_ui->germanWarningBox) = nullptr;
    m_ui->aboutStackPane->setCurrentWidget(m_ui->aboutGantrelVbox);

    // For the other roles no filter is installed on the logo, so their clicks never reach the
    // trigger.
    if (m_context.role == auth::AuthRoles::BASIC || m_context.role == auth::AuthRoles::DEALER) {
        m_ui->velkoLogo->installEventFilter(this);
        m_ui->velkoLogo->setCursor(Qt::PointingHandCursor);
    }
    m_ui->lblRole->setText(roleText(m_context.role));
    m_ui->lblVersion->setText(QStringLiteral("Gantrel v") + m_context.version);
}

QString AboutDialogController::roleText(auth::AuthRoles role)
{
    switch (role) {
    case auth::AuthRoles::BASIC:
        return QStringLiteral("Basic");
    case auth::AuthRoles::DEALER:
        return QStringLiteral("Dealer");
    case auth::AuthRoles::OEM_PRODUCTION:
        return QStringLiteral("OEM Production");
    case auth::AuthRoles::OEM:
        return QStringLiteral("OEM");
    case auth::AuthRoles::VELKO_SERVICE:
        return QStringLiteral("Service");
    case auth::AuthRoles::VELKO_SUPERUSER:
        return QStringLiteral("Superuser");
    // Shares the final return with values outside the enumerators. There is no default case, so a
    // compiler that checks switches can report an enumerator added later.
    case auth::AuthRoles::VELKO_PRODUCTION:
        break;
    }
    return QString(QLatin1String(""));
}

// Serves two watched objects: the logo, from initialize(), and the window, from the first
// registration. The null checks matter because events can arrive before the view is built or after
// the root is gone.
bool AboutDialogController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_ui && watched == m_ui->velkoLogo && event->type() == QEvent::MouseButtonPress) {
        if (m_trigger.click(m_context.clock()))
            initializeRemoteClient();
    }
    if (m_root && watched == m_root->window() && event->type() == QEvent::Close && m_started) {
        // After CONTINUE, closing the window ends remote support.
        if (m_context.client)
            m_context.client->destroy();
    }
    // The base filter returns false, so the logo and the window still handle the event themselves
    // and the close goes ahead.
    return QObject::eventFilter(watched, event);
}

// ---- panel -------------------------------------------------------------------------------

bool AboutDialogController::isPanelOpen() const
{
    return m_ui && m_ui->aboutStackPane->currentWidget() == m_ui->sessionVBox;
}

// May run more than once: the page is added only when it is not on the stack, and with a client
// the panel goes back to the name step. A fixed window only grows: a hint of 400x500 for a window
// of 450x300 gives 450x500.
void AboutDialogController::initializeRemoteClient()
{
    if (m_ui->aboutStackPane->indexOf(m_ui->sessionVBox) < 0)
        m_ui->aboutStackPane->addWidget(m_ui->sessionVBox);
    if (m_context.client)
        bringToFront(m_ui->enterNameStepBox);
    else
        showNotSetUp();
    m_ui->aboutStackPane->setCurrentWidget(m_ui->sessionVBox);
    m_ui->sessionVBox->show();
    QWidget* window = m_root->window();
    window->setWindowTitle(QStringLiteral("Remote Support Session"));
    m_root->adjustSize();
    // The window was fixed to the about box's size when it opened: fix it anew to what the panel
    // needs, else the panel's steps are squeezed into the about box (texts cut, the chat's input
    // line crushed).
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(window->sizeHint().expandedTo(window->size()));
    else
        window->adjustSize();
    m_ui->clientNameTextField->setFocus(Qt::OtherFocusReason);
}

void AboutDialogController::showNotSetUp()
{
    // The error step names the real cause: nothing was tried, since nothing is set up.
    QString text =
        helpers::Utilities::getLocalizedString(m_context.bundle, QStringLiteral("about.remote_not_set_up"),
                                               QStringLiteral("Remote support is not set up on this installation."));
    // The reason goes on a line of its own; createView() has set the label to plain text, so the
    // line break shows and nothing in the reason is read as markup.
    if (!m_context.clientProblem.isEmpty())
        text += QLatin1Char('\n') + m_context.clientProblem;
    m_ui->l3->setText(text);
    m_ui->l3->setWordWrap(true);
    bringToFront(m_ui->connectionErrorBox);
}

void AboutDialogController::registerClientOnServerClick()
{
    const QString name = m_ui->clientNameTextField->text();
    if (name.isEmpty())
        return;
    if (!m_context.client) {
        // Remote support is not set up on this installation: say so instead of doing nothing.
        showNotSetUp();
        return;
    }
    // The window is looked up here and not in createView(), because the root is put into its
    // window only after createView() returns. The flag keeps this to the first registration and
    // tells eventFilter() that there is a client to end.
    if (!m_started) {
        m_started = true;
        m_root->window()->installEventFilter(this);
    }
    // The client is shared and can outlive the window, so its listeners hold a guard instead of a
    // bare pointer. The guard does not keep the controller alive.
    QPointer<AboutDialogController> self(this);
    m_context.client->start(
        name,
        [self](ClientState state) {
            if (self)
                self->handleClientStateChange(state);
        },
        [self](const remote::ChatMessage& message) {
            if (self)
                self->handleChatMessage(message);
        });
}

// Stores the session before posting the state, so applyState() finds a session at least as recent
// as its state. Only the state travels with the call: if another change comes in before it runs,
// the newer session is read. The inner block releases the mutex before posting.
void AboutDialogController::handleClientStateChange(ClientState state)
{
    {
        std::lock_guard lock(m_sessionMutex);
        m_session = m_context.client ? m_context.client->getSession() : std::nullopt;
    }
    QPointer<AboutDialogController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, state] {
            if (self)
                self->applyState(state);
        },
        Qt::QueuedConnection);
}

// Returns a copy, so the UI thread can work with the session after the lock is released, while a
// listener replaces the stored one.
std::optional<remote::Session> AboutDialogController::currentSession() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_session;
}

void AboutDialogController::showSupporterName()
{
    const auto session = currentSession();
    if (!session)
        return; // no session known: the labels stay
    for (QLabel* label : {m_ui->supportNameLbl0, m_ui->supportNameLbl1, m_ui->supportNameLbl2})
        label->setText(session->support.name);
}

// Runs on the UI thread, posted by handleClientStateChange(). States that break out of the switch
// end by stopping the busy indicator; LOGGING_IN returns early to keep it running.
void AboutDialogController::applyState(ClientState state)
{
    if (!m_ui)
        return;
    switch (state) {
    case ClientState::LOGGING_IN:
        bringToFront(m_ui->waitBox);
        m_ui->aboutStackPane->setCurrentWidget(m_ui->sessionVBox);
        setProgressIndeterminate(true);
        return;
    case ClientState::LOGGED_IN: {
        const auto user = m_context.client ? m_context.client->getRegisteredUser() : std::nullopt;
        // When the client knows no registered user, an ID left from an earlier login is cleared.
        m_ui->clientIDLbl->setText(user ? user->id : QString());
        bringToFront(m_ui->showIDStepVBox);
        break;
    }
    case ClientState::WAITING_CLIENT_APPROVAL:
        showSupporterName();
        bringToFront(m_ui->grantPermissionStepVBox);
        break;
    case ClientState::WAITING_SOCKET_CREATION:
    case ClientState::IN_SESSION:
        showSupporterName();
        bringToFront(m_ui->permissionGrantedStepVBox);
        break;
    case ClientState::IN_SESSION_SOCKET: {
        showSupporterName();
        bringToFront(m_ui->permissionGrantedStepVBox);
        QLayout* layout = m_ui->chatContent->layout();
        // takeAt() hands over the layout item only, while its label stays a child of chatContent.
        // Both must be deleted, the widget first because it is reached through the item.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The chat is empty again, so the next message must come without the leading line breaks.
        m_firstChatLine = true;
        bringToFront(m_ui->chatBox);
        break;
    }
    // The step on screen stays; only the busy indicator is reset below.
    case ClientState::INTERNET_NOT_AVAILABLE:
    case ClientState::IDLE:
        break;
    }
    setProgressIndeterminate(false);
}

void AboutDialogController::acceptRequestClick()
{
    const auto session = currentSession();
    if (!session)
        return;
    // The client needs no null check: a session is stored only when a client supplied it.
    m_context.client->acceptRequest(*session);
    setProgressIndeterminate(true);
    // The wait step stays until a later client state brings another step forward.
    bringToFront(m_ui->waitBox);
}

void AboutDialogController::declineRequestClick()
{
    const auto session = currentSession();
    if (!session)
        return;
    m_context.client->declineRequest(*session);
    bringToFront(m_ui->showIDStepVBox);
    setProgressIndeterminate(false);
}

void AboutDialogController::sendMessage()
{
    const QString text = m_ui->chatInput->text().trimmed();
    if (text.isEmpty())
        return;
    // Enter can reach this method twice, through the input's returnPressed and through the
    // dialog's default button. Since the input is cleared at once, the second call finds no text
    // and sends nothing.
    m_ui->chatInput->clear();
    if (m_context.client)
        m_context.client->sendMessage(text);
}

QString AboutDialogController::chatLine(const remote::ChatMessage& message, bool first)
{
    // The message time is in milliseconds since the epoch and is shown in the computer's local
    // time zone. A first message at 14:05 from "Support" reads "14:05 : Support >> Hello".
    const QString time = QDateTime::fromMSecsSinceEpoch(message.time).toLocalTime().toString(QStringLiteral("HH:mm"));
    return (first ? QString() : QStringLiteral("\n\n")) + time + QStringLiteral(" : ") + message.sender.name
           + QStringLiteral(" >> ") + message.text;
}

// The message is captured by value, since the listener's reference need not last until the posted
// call runs. Labels and m_firstChatLine are touched only inside that call, on the UI thread.
void AboutDialogController::handleChatMessage(const remote::ChatMessage& message)
{
    QPointer<AboutDialogController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, message] {
            if (!self || !self->m_ui)
                return;
            auto* node = new QLabel(chatLine(message, self->m_firstChatLine), self->m_ui->chatContent);
            node->setTextFormat(Qt::PlainText); // the engineer's text is never markup
            node->setWordWrap(true);
            node->setObjectName(QStringLiteral("chatLine"));
            self->m_firstChatLine = false;
            self->m_ui->chatContent->layout()->addWidget(node);
            // Lay the chat out at once, then show its end.
            self->m_ui->chatContent->layout()->activate();
            // Pending layout requests are delivered now, so that the scroll bar's maximum already
            // counts the new line. Otherwise the view could stop at the previous end.
            QCoreApplication::sendPostedEvents(self->m_ui->chatContent, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(self->m_ui->chatScroll, QEvent::LayoutRequest);
            // If the range still changes later, for example when wrapped text is laid out again,
            // the rangeChanged handler from createView() moves to the new end.
            self->m_scrollToEnd = true;
            QScrollBar* bar = self->m_ui->chatScroll->verticalScrollBar();
            bar->setValue(bar->maximum());
        },
        Qt::QueuedConnection);
}

void AboutDialogController::bringToFront(QWidget* step)
{
    m_ui->remoteSessionStackPane->setCurrentWidget(step);
}

void AboutDialogController::setProgressIndeterminate(bool indeterminate)
{
    // A progress bar whose minimum and maximum are both 0 shows Qt's busy animation; the range 0
    // to 100 with value 0 is an ordinary empty bar.
    m_ui->waitProgressIndicator->setRange(0, indeterminate ? 0 : 100);
    m_ui->waitProgressIndicator->setValue(0);
}

// ---- window ------------------------------------------------------------------------------

QWidget* AboutDialogController::openWindow(QWidget* owner, const QStringList& styleSheets)
{
    try {
        auto* window = new QDialog(owner);
        // Closing deletes the dialog, and with it the controller and the view, which are its
        // children. The returned pointer is therefore valid only until the window closes.
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* controller = new AboutDialogController(applicationContext(), window);
        QWidget* root = controller->createView();
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Gives the root to the dialog, which owns it from here on; m_root->window() now names the
        // dialog.
        layout->addWidget(root);
        window->setWindowTitle(
            helpers::Utilities::getLocalizedString(QStringLiteral("about.title"), QStringLiteral("About")));
        window->setWindowIcon(ServiceGantrelApp::getStageIcon());
        window->setWindowModality(Qt::ApplicationModal);
        // Set before the size is taken, because style rules can change the size hints.
        window->setStyleSheet(styleSheets.join(u'\n'));
        window->setSizeGripEnabled(false);
        window->resize(root->sizeHint());
        // Makes the minimum and maximum size equal, which is how initializeRemoteClient()
        // recognises a fixed window and fixes it anew for the panel.
        window->setFixedSize(window->sizeHint());
        window->show();
        return window;
    } catch (const std::exception& e) {
        if (auto console = utility::OutputConsole::instance())
            console->debugError(QStringLiteral("Error loading About Dialog: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

} // namespace gantrel::core::controllers

namespace gantrel::core::controllers {

// This accessor and those after it read m_ui without a check, so they may be called only after
// createView().
QStackedWidget* AboutDialogController::aboutStackPane() const
{
    return m_ui->aboutStackPane;
}
QStackedWidget* AboutDialogController::remoteSessionStackPane() const
{
    return m_ui->remoteSessionStackPane;
}
// The stack's current step, whether or not the session page is showing; isPanelOpen() answers
// that.
QWidget* AboutDialogController::visibleStep() const
{
    return m_ui->remoteSessionStackPane->currentWidget();
}
QLabel* AboutDialogController::lblVersion() const
{
    return m_ui->lblVersion;
}
QLabel* AboutDialogController::lblRole() const
{
    return m_ui->lblRole;
}
QLabel* AboutDialogController::velkoLogo() const
{
    return m_ui->velkoLogo;
}
QLabel* AboutDialogController::clientIDLbl() const
{
    return m_ui->clientIDLbl;
}
QLineEdit* AboutDialogController::clientNameTextField() const
{
    return m_ui->clientNameTextField;
}
QLineEdit* AboutDialogController::chatInput() const
{
    return m_ui->chatInput;
}
QWidget* AboutDialogController::chatContent() const
{
    return m_ui->chatContent;
}
QScrollArea* AboutDialogController::chatScroll() const
{
    return m_ui->chatScroll;
}
QProgressBar* AboutDialogController::waitProgressIndicator() const
{
    return m_ui->waitProgressIndicator;
}

QLabel* AboutDialogController::supportNameLbl(int index) const
{
    switch (index) {
    case 0:
        return m_ui->supportNameLbl0;
    case 1:
        return m_ui->supportNameLbl1;
    // Every index other than 0 and 1, negative ones included, gives the third label.
    default:
        return m_ui->supportNameLbl2;
    }
}

} // namespace gantrel::core::controllers
