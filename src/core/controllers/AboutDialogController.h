#pragma once
// The about window: version, role and copyright; for the roles BASIC and DEALER three quick
// clicks on the logo open the remote-support panel, which registers the customer, shows the
// user ID, lets the customer accept or decline the engineer's request and chat with the
// engineer. Not a page controller. UI thread, except the two client listeners.

#include "core/auth/AuthRoles.h"
#include "core/helpers/MessageBundle.h"
#include "core/remote/RemoteCustomerAuthenticator.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;

namespace Ui {
class AboutDialog;
}

namespace gantrel::core::controllers {

class AboutDialogController : public QObject
{
    Q_OBJECT
public:
    // The hidden trigger: three clicks, each less than 501 ms after the one before.
    class RemoteSupportTrigger
    {
    public:
        // Counts the click at nowMs; true when it completes the three.
        bool click(std::int64_t nowMs);
        std::int32_t count() const { return m_count; }

    private:
        std::int32_t m_count = 0;
        std::int64_t m_lastClick = 0;
    };

    // What the window reads of the application; tests pass their own.
    struct Context
    {
        auth::AuthRoles role = auth::AuthRoles::BASIC;
        QString version;
        helpers::BundlePtr bundle;
        std::shared_ptr<remote::RemoteCustomerAuthenticator> client;
        // Without a client: why remote support is not set up here (shown in the panel).
        QString clientProblem;
        std::function<std::int64_t()> clock; // milliseconds since the epoch
    };
    // The application's role, version, core bundle, the process-wide client and the real clock.
    static Context applicationContext();

    explicit AboutDialogController(Context context = applicationContext(), QObject* parent = nullptr);
    ~AboutDialogController() override;

    // Builds the view (texts resolved with the context's bundle) and runs initialize(). The
    // caller owns the returned root.
    QWidget* createView();
    // Opens the about window, modal to the application and owned by owner; nullptr and a
    // debug-console error when the view cannot be built.
    static QWidget* openWindow(QWidget* owner, const QStringList& styleSheets = {});

    // View handlers.
    void initialize();
    void registerClientOnServerClick();
    void acceptRequestClick();
    void declineRequestClick();
    void sendMessage();
    void close() {}
    void initializeRemoteClient();

    // Client listeners; any thread.
    void handleClientStateChange(remote::ClientState state);
    void handleChatMessage(const remote::ChatMessage& message);

    // The chat line of a message ("HH:mm : sender >> text"), with two line breaks before every
    // line but the first.
    static QString chatLine(const remote::ChatMessage& message, bool first);
    static QString roleText(auth::AuthRoles role);

    // View elements, for the window and for tests.
    QWidget* root() const { return m_root; }
    QStackedWidget* aboutStackPane() const;
    QStackedWidget* remoteSessionStackPane() const;
    QWidget* visibleStep() const;
    QLabel* lblVersion() const;
    QLabel* lblRole() const;
    QLabel* velkoLogo() const;
    QLabel* clientIDLbl() const;
    QLabel* supportNameLbl(int index) const;
    QLineEdit* clientNameTextField() const;
    QLineEdit* chatInput() const;
    QWidget* chatContent() const;
    QScrollArea* chatScroll() const;
    QProgressBar* waitProgressIndicator() const;
    bool remoteSupportStarted() const { return m_started; }
    bool isPanelOpen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bringToFront(QWidget* step);
    // The panel's error step, saying that remote support is not set up here and why.
    void showNotSetUp();
    void setProgressIndeterminate(bool indeterminate);
    void showSupporterName();
    void applyState(remote::ClientState state);
    std::optional<remote::Session> currentSession() const;

    Context m_context;
    std::unique_ptr<Ui::AboutDialog> m_ui;
    QPointer<QWidget> m_root;
    RemoteSupportTrigger m_trigger;
    bool m_started = false;
    bool m_firstChatLine = true;
    bool m_scrollToEnd = false;
    mutable std::mutex m_sessionMutex;
    std::optional<remote::Session> m_session;
};

} // namespace gantrel::core::controllers
