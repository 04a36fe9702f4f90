/*
 * Runs the main window: binds the loaded view, builds the side menu, switches pages and hands
 * family-specific work to the duties objects gathered in the constructor. bindView must come
 * before onLayOut, which fills the widgets found there. A system that connects or drops goes
 * through onConnectedSystemsChanged into setCurrentlyLoadedProductFamily, which stores the family,
 * asks the shell to reload and aligns the chooser and the dialogs. A page choice goes through
 * loadPage, which switches at once or starts a slide guarded by m_animationRunning. Menu building
 * and priority-block changes to the view are queued to this object's thread, while the block
 * record and the user sit behind mutexes.
 */
#include "core/controllers/MainController.h"

#include "core/Families.h"
#include "core/Page.h"
#include "core/SideMenuHandle.h"
#include "core/ViewLoader.h"
#include "core/console/ConsolePanel.h"
#include "core/console/FXOutputConsole.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/process/ProcessContext.h"
#include "utility/OutputConsole.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QThreadPool>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <future>
#include <iostream>

namespace gantrel::core::controllers {

using helpers::ProductFamily;

namespace {

// Pairs of a label's object name and its glyph name. bindView and onRelabel both walk this table,
// but a new row alone gives no action: eventFilter must also recognise the label.
const char* const kMenuEntries[][2] = {
    {"btnCanAdapters", "USB"}, {"btnContactPage", "HELP"}, {"btnSettings", "SETTINGS"}, {"btnAbout", "INFO"}};

// The caption goes into rich text, so it is escaped: a less-than sign in a translation shows as a
// character and does not start a tag. The three values are filled in by one arg call, so a "%1"
// inside a caption is not taken for a placeholder.
QString withGlyph(const QString& glyphName, const QString& text)
{
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:20px;\">%2</span>&nbsp;&nbsp;%3")
        .arg(helpers::IconFont::family(), helpers::IconFont::glyph(glyphName), text.toHtmlEscaped());
}

} // namespace

// The order of Families::all() becomes the order in which later loops call the duties. A family
// that returns null takes no part in them.
MainController::MainController(ShellServices shell) : m_shell(std::move(shell))
{
    // Shared record of whether this controller still exists: self points here until the destructor
    // sets it to null under the anchor's mutex.
    m_contextAnchor = std::make_shared<ContextAnchor>();
    m_contextAnchor->self = this;
    for (const auto& family : Families::all())
        if (auto duties = family->makeMainDuties(*this))
            m_duties.push_back(std::move(duties));
    // Comes last because it walks m_duties, which must be filled by then.
    installProcessContext();
}

MainController::~MainController()
{
    // The families' watches (connections, their processes) run on their systems' threads and
    // reach this controller: they end before any of it goes, not in the base's destructor. Only
    // the deliveries stop: a watched process may be gone already.
    stopDeliveries();
    {
        // A provider copied by a process before this point answers "absent" from now on.
        std::lock_guard lock(m_contextAnchor->mutex);
        // Because the mutex is taken first, whoever holds it finishes with a live controller, and
        // the next one to lock it finds null.
        m_contextAnchor->self = nullptr;
    }
    // The empty set replaces the shared providers before the duties withdraw their own, the same
    // order in which installProcessContext put them in.
    process::ProcessContext::install({});
    for (const auto& duties : m_duties)
        duties->removeProcessContext();
    // Their workers stop and are joined here, while the rest of this controller still exists.
    while (!m_duties.empty())
        m_duties.pop_back();
}

// Gives processes their view of the user, version, role and language. The user provider reads this
// controller and so goes through whileAlive; the others hold copies of the shell's functions and
// do not touch m_shell when called.
void MainController::installProcessContext()
{
    process::ProcessContext::Providers p;
    p.user = whileAlive([](MainController& c) { return c.getUser(); });
    p.rawVersion = m_shell.rawVersion;
    p.version = m_shell.version;
    p.role = m_shell.role;
    // Turns an empty text into "absent": an empty language gives nullopt, "de" gives "de".
    const auto recorded = [](QString text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    p.systemLanguage = [recorded, language = m_shell.systemLanguage] { return recorded(language()); };
    p.systemCountry = [recorded, country = m_shell.systemCountry] { return recorded(country()); };
    // Works in two steps: the outer call fetches the bundle in force at that moment, and the
    // lookup it returns keeps using that one even if the shell's bundle changes later. Without a
    // bundle each key is absent.
    p.coreBundle = [coreBundle = m_shell.coreBundle] {
        return [bundle = coreBundle()](const QString& key) -> std::optional<QString> {
            return bundle ? bundle->get(key) : std::nullopt;
        };
    };
    process::ProcessContext::install(std::move(p));
    for (const auto& duties : m_duties)
        duties->installProcessContext();
}

QString MainController::getViewResourcePath() const
{
    return ViewLoader::VIEW_PREFIX + QStringLiteral("MainView");
}

// Runs for each newly loaded main view and takes every widget pointer afresh by object name, so a
// renamed object in the view shows up here as a null pointer.
void MainController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    // loadPage refuses the page that is already active, so the page of the former view must be
    // forgotten or it could not be shown in the new one.
    m_activePage.reset();
    m_rootStack = root;
    m_splitPane = root->findChild<QSplitter*>(QStringLiteral("splitPane"));
    m_pageContainer = root->findChild<QWidget*>(QStringLiteral("pageContainer"));
    m_pageAppWideFloat = root->findChild<QWidget*>(QStringLiteral("pageAppWideFloat"));
    m_consoleContainer = root->findChild<QWidget*>(QStringLiteral("consoleContainer"));
    m_systemViewBox = root->findChild<QWidget*>(QStringLiteral("systemViewBox"));
    m_systemViewSep = root->findChild<QWidget*>(QStringLiteral("systemViewSep"));
    m_systemFamilyCombo = root->findChild<QComboBox*>(QStringLiteral("systemFamilyCombo"));
    m_vboxSideMenuLabelsWidget = root->findChild<QWidget*>(QStringLiteral("vboxSideMenuLabels"));
    // loadPagesAndShow needs addStretch, which a box layout has. A missing widget or another kind
    // of layout gives null here and ends in the exception below.
    m_vboxSideMenuLabels = m_vboxSideMenuLabelsWidget ? qobject_cast<QVBoxLayout*>(m_vboxSideMenuLabelsWidget->layout())
                                                      : nullptr;
    m_versionLabel = root->findChild<QLabel*>(QStringLiteral("versionLabel"));
    m_loginBox = root->findChild<QWidget*>(QStringLiteral("loginBox"));
    m_loginID = root->findChild<QLabel*>(QStringLiteral("loginID"));
    m_btnContactPage = root->findChild<QWidget*>(QStringLiteral("btnContactPage"));
    m_btnCanAdapters = root->findChild<QWidget*>(QStringLiteral("btnCanAdapters"));
    m_btnSettings = root->findChild<QWidget*>(QStringLiteral("btnSettings"));
    m_btnAbout = root->findChild<QWidget*>(QStringLiteral("btnAbout"));
    m_systemViewLabel = root->findChild<QWidget*>(QStringLiteral("systemViewLabel"));
    m_btnLogout = root->findChild<QPushButton*>(QStringLiteral("btnLogout"));
    for (const auto& duties : m_duties)
        duties->bindView(root);
    // These four are required. The other widgets may be absent from the view, and the code that
    // uses them tests for null.
    if (!m_pageContainer || !m_vboxSideMenuLabels || !m_systemFamilyCombo || !m_consoleContainer)
        throw ViewLoadError("MainView lacks pageContainer, vboxSideMenuLabels, systemFamilyCombo or consoleContainer");
    // Page views are placed by geometry without a layout, so eventFilter has to pass the
    // container's resizes on to them.
    m_pageContainer->installEventFilter(this);
    // The floating layer stays hidden until a page puts content on it (it covers the page).
    if (auto* layer = root->findChild<QWidget*>(QStringLiteral("pageAppWideFloatHolder")))
        layer->hide();
    for (const auto& entry : kMenuEntries) {
        // The label's present text is taken as the plain caption and then overwritten with markup,
        // so this step suits a fresh view. onRelabel starts from the text key instead.
        if (auto* label = root->findChild<QLabel*>(QString::fromLatin1(entry[0]))) {
            label->setTextFormat(Qt::RichText);
            label->setText(withGlyph(QString::fromLatin1(entry[1]), label->text()));
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
        }
    }
    // The version line and the "System View" label open the About window too.
    for (QWidget* label : {static_cast<QWidget*>(m_versionLabel.data()), m_systemViewLabel.data()}) {
        if (label) {
            label->installEventFilter(this);
            label->setCursor(Qt::PointingHandCursor);
        }
    }
}

// exchange sets the flag and returns its former value in one step, so the first call alone gets
// past it.
void MainController::onLoad()
{
    // The start-up line, once: a family change loads the main view again.
    if (m_versionPrinted.exchange(true))
        return;
    const QString version = m_shell.version();
    utility::OutputConsole::toStandardOutput(QStringLiteral("Velko Gantrel ")
                                             + (version.isNull() ? QStringLiteral("null") : version)
                                             + QStringLiteral("  ") + QString::number(m_shell.rawVersion()));
}

// Fills the bound view. The duties connect to the dialogs before their own onLayOut, and
// watchSystem comes last, when the chooser, the version line and the console are in place and a
// system that turns up can be shown.
void MainController::onLayOut()
{
    // The unique connection keeps a repeated layout of the same view from asking for confirmation
    // twice per click.
    if (auto* logoutButton = qobject_cast<QPushButton*>(m_btnLogout.data()))
        connect(logoutButton, &QPushButton::clicked, this, &MainController::confirmLogout, Qt::UniqueConnection);
    // setUser reports a user only when it differs from the former one, so a new view must be given
    // the current user here or its labels would keep their initial state.
    handleUserChange(getUser());
    setActivePage(nullptr);
    // A block requested while an earlier view was shown carries over to the new split pane.
    if (m_splitPane)
        m_splitPane->setEnabled(!m_priorityUIBlocking);
    // The window's own dialogs go with this view (children of its root stack).
    if (m_rootStack && (!m_dialogs || m_dialogs->parent() != m_rootStack)) {
        // The dialogs belong to the root stack and not to this controller, so their hooks hold a
        // guarded pointer and test it on each call.
        QPointer<MainController> self(this);
        MainWindowDialogs::Hooks hooks;
        // A family's job (an updater run, a fix) keeps window-wide alerts away.
        hooks.familyJobRunning = [self] {
            return self && std::any_of(self->m_duties.begin(), self->m_duties.end(), [](const auto& duties) {
                       return duties->blocksGlobalAlert();
                   });
        };
        hooks.openUrl = [](const QString& url) { BaseController::open_url(url); };
        hooks.logout = [self] {
            if (self)
                self->logout();
        };
        // The CAN set-up fills its dialog once that is first opened.
        hooks.fillConnectivitySetup = [self](QWidget* box, helpers::ui::MaterialDialog* dialog) {
            if (!self)
                return;
            // The set-up controller is a child of this controller and can outlive the dialog,
            // which goes with the view; its close callback therefore holds a guarded pointer.
            QPointer<helpers::ui::MaterialDialog> shown(dialog);
            self->canSetup()->buildInto(box, [shown] {
                if (shown)
                    shown->close();
            });
        };
        // The root stack is also the parent, which is what the condition above compares: a new
        // view brings another root stack and gets new dialogs, a repeated layout of the same view
        // keeps the ones it has.
        m_dialogs = new MainWindowDialogs(m_rootStack, m_rootStack, std::move(hooks), m_rootStack);
    }
    if (m_dialogs) {
        // The dialogs are created before the duties connect to them.
        m_dialogs->createDialoges();
        for (const auto& duties : m_duties)
            duties->connectDialogs(*m_dialogs);
    }
    for (const auto& duties : m_duties)
        duties->onLayOut(role());
    refreshFamilyItems();
    if (m_versionLabel) {
        const QString version = m_shell.version();
        m_versionLabel->setText(QStringLiteral("VELKO Gantrel v") + (version.isNull() ? QStringLiteral("null") : version));
    }
    if (m_consoleContainer) {
        auto* layout = m_consoleContainer->layout();
        if (!layout) {
            layout = new QVBoxLayout(m_consoleContainer);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        // Empties the container without destroying the console: takeAt hands over the layout item,
        // deleting it leaves the widget alone, and clearing the parent detaches the widget. The
        // console node can so move from one view to the next.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (item->widget())
                item->widget()->setParent(nullptr);
            delete item;
        }
        if (auto console = m_shell.console())
            if (auto* node = console->getConsoleNode())
                layout->addWidget(node);
    }
    // The flag tells the user's choice from selections made by refreshFamilyItems and
    // setCurrentlyLoadedProductFamily, which would otherwise start a family change of their own.
    // Index -1 is what an emptied box or a missing entry reports.
    connect(m_systemFamilyCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updatingCombo || index < 0)
            return;
        const auto family = static_cast<ProductFamily>(m_systemFamilyCombo->itemData(index).toInt());
        setCurrentlyLoadedProductFamily(family);
    });
    for (const auto& duties : m_duties)
        duties->watchSystem();
}

// Lists the connected systems or, with none connected, the supported families. With three
// supported families and nothing connected the box offers three; once one system connects it holds
// one entry and the row is hidden; a second connection brings it back with two.
void MainController::refreshFamilyItems()
{
    if (!m_systemFamilyCombo)
        return;
    const QList<ProductFamily> items = m_connectedSystems.isEmpty() ? m_shell.supportedFamilies() : m_connectedSystems;
    m_updatingCombo = true;
    m_systemFamilyCombo->clear();
    for (ProductFamily f : items)
        m_systemFamilyCombo->addItem(helpers::toString(f), helpers::ordinal(f));
    // A loaded family that is not among the items gives -1 and leaves the box without a selection.
    // In that case onConnectedSystemsChanged goes on to load the first connected system.
    if (const auto loaded = getLoadedSystem())
        m_systemFamilyCombo->setCurrentIndex(m_systemFamilyCombo->findData(helpers::ordinal(*loaded)));
    m_updatingCombo = false;
    const bool choice = m_systemFamilyCombo->count() != 1;
    // Where the chooser can come and go (an edition of several families: it goes while one bike
    // is connected and comes back when that bike drops), its row keeps its room when hidden, so
    // the side menu below it stays where it is.
    const bool mayShow = m_shell.supportedFamilies().size() > 1 || m_connectedSystems.size() > 1;
    for (QWidget* row : {m_systemViewBox.data(), m_systemViewSep.data()})
        if (row) {
            // sizePolicy() returns a copy, so the change must be written back, and this happens
            // before the row is hidden so that its room is already reserved.
            QSizePolicy policy = row->sizePolicy();
            policy.setRetainSizeWhenHidden(mayShow);
            row->setSizePolicy(policy);
            row->setVisible(choice);
        }
}

// A system reported twice is ignored, without a signal or a reload. New ones go to the end, so the
// first entry is the one connected longest.
void MainController::addConnectedSystem(ProductFamily family)
{
    if (m_connectedSystems.contains(family))
        return;
    m_connectedSystems.append(family);
    onConnectedSystemsChanged();
}

// Dropping a system that was not listed changes nothing and sends no signal.
void MainController::removeConnectedSystem(ProductFamily family)
{
    if (m_connectedSystems.removeAll(family) > 0)
        onConnectedSystemsChanged();
}

// Decides which family stays loaded. With A loaded and [B, A] connected, A stays; with A loaded
// and only [B] connected, B is loaded; with nothing connected, A stays so that the window keeps
// its pages.
void MainController::onConnectedSystemsChanged()
{
    // Directly connected listeners see the new list here, while the chooser and the loaded family
    // are still the former ones.
    emit connectedSystemsChanged();
    refreshFamilyItems();
    const auto loaded = getLoadedSystem();
    if (m_connectedSystems.isEmpty() || (loaded && m_connectedSystems.contains(*loaded)))
        setCurrentlyLoadedProductFamily(loaded);
    else
        setCurrentlyLoadedProductFamily(m_connectedSystems.constFirst());
}

// The atomic holds the family's ordinal, and a negative value stands for "none loaded yet".
std::optional<ProductFamily> MainController::getLoadedSystem() const
{
    const int v = m_loadedSystem.load();
    return v < 0 ? std::nullopt : std::optional<ProductFamily>(static_cast<ProductFamily>(v));
}

// Falls back from the given family to the loaded one and then to the one last seen. The steps
// after the reload also run when the family is unchanged: a system that connects while its family
// is already loaded still updates the indicator and reaches its duties.
void MainController::setCurrentlyLoadedProductFamily(std::optional<ProductFamily> family)
{
    if (!family)
        family = getLoadedSystem();
    if (!family)
        family = m_shell.lastSeenFamily();
    const bool connected = m_connectedSystems.contains(*family);
    // A family merely picked in the chooser is not remembered; it has to be connected and
    // supported by this edition.
    if (connected && m_shell.supportedFamilies().contains(*family))
        m_shell.saveLastSeenFamily(*family);
    // The new family is stored before the reload, so code that the reload runs gets it from
    // getLoadedSystem. An unchanged family causes no reload.
    if (getLoadedSystem() != family) {
        m_loadedSystem.store(helpers::ordinal(*family));
        m_shell.reload(*family, true);
    }
    if (m_systemFamilyCombo) {
        // A family that is not in the list gives -1, which clears the selection.
        const int index = m_systemFamilyCombo->findData(helpers::ordinal(*family));
        if (index != m_systemFamilyCombo->currentIndex()) {
            m_updatingCombo = true;
            m_systemFamilyCombo->setCurrentIndex(index);
            m_updatingCombo = false;
        }
    }
    if (m_dialogs)
        m_dialogs->updateDeviceConnectedIndicator(*family, connected);
    if (connected)
        handlePostFamilyLoaded(*family);
}

// Takes the first number in the text: "v2.15.3" gives 2.15, "build 7" gives 7 and a text without
// digits gives nothing. A hyphen directly before the digits counts as a minus sign, so "SW-12"
// gives -12.
std::optional<double> MainController::softwareVersionNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = match.captured(0).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// ---- Calibration windows -------------------------------------------------------------------

namespace {

// Hands a window's close request to its controller: the window does not close by itself.
class CloseRequestFilter : public QObject
{
public:
    // The window is the filter's parent: it deletes the filter with itself, and eventFilter
    // recognises it through parent().
    CloseRequestFilter(QWidget* window, std::function<void()> close) : QObject(window), m_close(std::move(close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched != parent())
            return false;
        // Ignoring the event keeps the window open, and returning true keeps the window's own
        // handler from accepting it after all.
        event->ignore();
        m_close();
        return true;
    }

private:
    std::function<void()> m_close;
};

} // namespace

// Builds controller, view and window in one try block, so a failure in any step ends as a line in
// the console, with errorText in front, and not as an exception in the caller.
void MainController::openProcessWindow(const ProcessWindow& made, const QString& titleKey, const QString& errorText)
{
    QWidget* window = nullptr;
    try {
        std::shared_ptr<BaseController> controller = made.make();
        ViewLoader* loader = m_shell.loader();
        if (!loader)
            throw ViewLoadError("The view loader is not created yet");
        // The view is registered before load() asks for it by its path.
        if (made.registerView)
            made.registerView(*loader);
        // Held by the unique_ptr until the layout takes it over, so an exception in between does
        // not leak the view.
        std::unique_ptr<QWidget> root(
            loader->load(controller->getViewResourcePath(), controller.get(), m_shell.coreBundle()));
        if (!root)
            throw ViewLoadError("The view is not a parent node");
        QMainWindow* owner = m_shell.primaryStage();
        // A decorated window of its own, owned by the main window and blocking only it.
        window = new QWidget(owner, Qt::Dialog);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(m_shell.stageIcon());
        window->setWindowModality(Qt::WindowModal);
        window->setWindowTitle(helpers::Utilities::getLocalizedString(getBundle(), titleKey, QString()));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root.release());
        // The style sheet is set before the size is computed, because it can change the size hint.
        // Without a main window the shell's style texts are joined in its place.
        window->setStyleSheet(owner ? owner->styleSheet() : m_shell.styles().join(QLatin1Char('\n')));
        // The larger value counts for each side: a hint of 250 by 400 becomes 320 by 400. The size
        // is then fixed.
        window->setFixedSize(window->sizeHint().expandedTo(QSize(320, 200)));
        // Centred over the main window (a plain widget is not placed by the toolkit as a dialog is).
        if (owner)
            window->move(owner->geometry().center() - window->rect().center());
        // The window keeps its controller for as long as it exists.
        connect(window, &QObject::destroyed, [controller]() mutable { controller.reset(); });
        // The strong reference lives in the destroyed connection above. The filter holds a weak
        // one, so it does not prolong the controller's life, and a close request after its end
        // does nothing.
        std::weak_ptr<BaseController> weak = controller;
        window->installEventFilter(new CloseRequestFilter(window, [weak, close = made.close] {
            if (auto c = weak.lock(); c && close)
                close(*c);
        }));
        // The window is visible before onLayOut runs, and the catch block relies on this to tell
        // the two kinds of failure apart.
        window->show();
        controller->onLayOut();
    } catch (const std::exception& e) {
        // A window that was not shown yet is removed together with whatever it already owns. When
        // onLayOut throws, the window is visible by then and stays open; the failure is only
        // reported.
        if (window && !window->isVisible())
            delete window;
        if (auto console = utility::OutputConsole::instance())
            console->debugError(errorText + QString::fromLocal8Bit(e.what()));
    }
}

// Reached for a connected family only; the duties of other families are not told.
void MainController::handlePostFamilyLoaded(ProductFamily family)
{
    for (const auto& duties : m_duties)
        if (duties->family() == family)
            duties->handleFamilyLoaded();
}

// ---- Navigation -----------------------------------------------------------------------------

void MainController::loadPagesAndShow(int index)
{
    // The work is queued even when called on the UI thread, so the menu is rebuilt after the
    // caller has returned. The guarded pointer covers a controller or a view that is gone by then.
    QPointer<MainController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, index] {
            if (!self || !self->m_vboxSideMenuLabels)
                return;
            MainController& c = *self;
            if (c.m_rootStack)
                c.m_rootStack->setFocus();
            // Only the layout items are deleted. The handles come from their pages, are hidden
            // here, and those still allowed are added again below.
            while (QLayoutItem* item = c.m_vboxSideMenuLabels->takeAt(0)) {
                if (QWidget* w = item->widget())
                    w->hide();
                delete item;
            }
            const auto pages = c.getPages(c.role(), c.getLoadedSystem());
            for (const auto& page : pages) {
                SideMenuHandle* handle = page->getHandle();
                // A handle survives the rebuild of the menu, so its earlier connection is cut
                // first; otherwise connections would pile up with each rebuild.
                handle->disconnect(&c);
                // A strong pointer in the connection would let the page be kept alive by its own
                // handle.
                std::weak_ptr<Page> weak = page;
                connect(handle, &SideMenuHandle::released, &c, [self, weak] {
                    if (auto p = weak.lock(); p && self)
                        self->loadPage(p);
                });
                c.m_vboxSideMenuLabels->addWidget(handle);
                handle->show();
            }
            c.m_vboxSideMenuLabels->addStretch(1);
            if (pages.isEmpty())
                return;
            // With four pages, index 2 opens the third, while -1 or 4 falls back to the first.
            c.loadPage(index >= 0 && index < pages.size() ? pages[index] : pages.constFirst());
        },
        Qt::QueuedConnection);
}

// Moves the mark between the menu handles and records the page; showing the view is left to the
// callers. A null page just clears the mark.
void MainController::setActivePage(const std::shared_ptr<Page>& page)
{
    if (m_activePage == page)
        return;
    if (m_activePage)
        if (auto* h = m_activePage->getHandle())
            h->setActive(false);
    m_activePage = page;
    if (page)
        page->getHandle()->setActive(true);
}

// setParent hides the widget, so callers must show it afterwards. An x of minus the container's
// width puts the view just outside the left edge.
void MainController::placeInContainer(QWidget* view, int x)
{
    view->setParent(m_pageContainer);
    view->setGeometry(x, 0, m_pageContainer->width(), m_pageContainer->height());
}

// Opens a page if the current role and family allow it. A page request that arrives during a slide
// is dropped, not queued.
void MainController::loadPage(const std::shared_ptr<Page>& page)
{
    if (!page || page == m_activePage || !m_pageContainer)
        return;
    // The list is fetched again on each call, so a page kept from an earlier role or family is
    // refused.
    const auto allowed = getPages(role(), getLoadedSystem());
    if (!allowed.contains(page))
        return;
    try {
        // Build the view first: a failure leaves the current page as it is.
        page->getView();
        // Read once, so that the whole decision below rests on one value even if the setting
        // changes meanwhile.
        const bool animation = m_animationEnabled.load();
        if (m_activePage) {
            if (!animation) {
                immediateSwitch(page);
            } else if (!m_animationRunning) {
                m_animationRunning = true;
                animatePage(page);
            }
        } else if (!animation || allowed.size() == 1) {
            // The first page of a view slides in only if there are others to switch to; a sole
            // page appears at once.
            immediateSwitch(page);
        } else if (!m_animationRunning) {
            m_animationRunning = true;
            // Set before the slide, because the handler at the slide's end moves the view of
            // m_activePage.
            setActivePage(page);
            animatePageIn(page);
        }
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Error loading page ") + page->title()
                                                + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        m_shell.logException(QStringLiteral("Error loading page ") + page->title(), &e);
    }
}

// Clearing the parent takes the views out without destroying them, so pages can show theirs again
// later.
void MainController::detachPageViews()
{
    for (QWidget* child : m_pageContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setParent(nullptr);
}

void MainController::immediateSwitch(const std::shared_ptr<Page>& page)
{
    setActivePage(page);
    // The old views leave before the new one is placed; the other way round this would remove the
    // new view as well.
    detachPageViews();
    QWidget* view = page->getView();
    placeInContainer(view, 0);
    view->show();
}

// Switches in two slides, both across the left edge: in a container 800 wide the old view goes
// from 0 to -800, then the new one comes from -800 to 0. m_animationRunning stays set across both.
void MainController::animatePage(const std::shared_ptr<Page>& page)
{
    if (!m_activePage || !m_activePage->loadedView()) {
        setActivePage(page);
        animatePageIn(page);
        return;
    }
    // Fetched before setActivePage replaces the page it belongs to.
    QWidget* old = m_activePage->loadedView();
    auto* slide = new QPropertyAnimation(old, "pos", this);
    slide->setDuration(m_slideDurationMs);
    slide->setEndValue(QPoint(-m_pageContainer->width(), 0));
    // If the page is released during the slide there is nothing to bring in, and the finished
    // handler clears the flag itself, since animatePageIn will not.
    std::weak_ptr<Page> weak = page;
    connect(slide, &QPropertyAnimation::finished, this, [this, weak] {
        if (auto p = weak.lock())
            animatePageIn(p);
        else
            m_animationRunning = false;
    });
    // The mark moves as the slide starts, so a second click on the same entry is already refused
    // by loadPage.
    setActivePage(page);
    endRunIfCutShort(slide);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainController::endRunIfCutShort(QAbstractAnimation* slide)
{
    // A slide stopped before its end (its view went with a new layout) emits no finished(): the
    // next page switch must not wait for it forever.
    connect(slide, &QAbstractAnimation::stateChanged, this,
            [this, slide](QAbstractAnimation::State newState, QAbstractAnimation::State) {
                // At a regular end the current time equals the total duration and the flag stays
                // set, which the first of two slides needs. A 300 ms slide stopped at 120 ms
                // clears it.
                if (newState == QAbstractAnimation::Stopped && slide->currentTime() < slide->totalDuration())
                    m_animationRunning = false;
            });
}

// Second half of a switch, or the whole of it when no old view has to leave. Each early return
// clears m_animationRunning, since no slide will do it.
void MainController::animatePageIn(const std::shared_ptr<Page>& page)
{
    if (!page) {
        m_animationRunning = false;
        return;
    }
    QWidget* view = nullptr;
    try {
        // This can run from the finished signal of the first slide, outside loadPage's try block,
        // so a failing view must be caught here.
        view = page->getView();
    } catch (const std::exception& e) {
        m_animationRunning = false;
        m_shell.logException(QStringLiteral("Error loading page ") + page->title(), &e);
        return;
    }
    view->hide();
    detachPageViews();
    placeInContainer(view, -m_pageContainer->width());
    view->show();
    auto* slide = new QPropertyAnimation(view, "pos", this);
    slide->setDuration(m_slideDurationMs);
    slide->setEndValue(QPoint(0, 0));
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        if (m_activePage && m_activePage->loadedView())
            m_activePage->loadedView()->move(0, 0);
        m_animationRunning = false;
    });
    endRunIfCutShort(slide);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

bool MainController::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps page views as large as their container. Returning false lets the container handle the
    // resize itself too.
    if (watched == m_pageContainer && event->type() == QEvent::Resize) {
        for (QWidget* child : m_pageContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->resize(m_pageContainer->size());
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // Settings is answered here directly, so an action registered for it through setMenuAction
        // has no effect.
        if (watched == m_btnSettings) {
            clickOnSettings();
            return true;
        }
        if (watched == m_btnAbout || watched == m_versionLabel || watched == m_systemViewLabel
            || watched == m_btnContactPage || watched == m_btnCanAdapters) {
            runMenuEntry(watched);
            return true;
        }
    }
    return BaseController::eventFilter(watched, event);
}

void MainController::runMenuEntry(QObject* entry)
{
    try {
        // An action registered under the entry's object name goes before the built-in one. An
        // unknown name yields an empty function, which falls through to the branches below.
        if (const auto action = m_menuActions.value(entry->objectName()))
            action();
        else if (entry == m_btnAbout || entry == m_versionLabel || entry == m_systemViewLabel)
            menuItemHelpAboutClick();
        else if (entry == m_btnContactPage)
            openContactForm();
        else if (entry == m_btnCanAdapters)
            openCANSetup();
    } catch (const std::exception& e) {
        m_shell.logException(QStringLiteral("Error opening ") + entry->objectName(), &e);
    }
}

void MainController::confirmLogout()
{
    if (m_dialogs)
        m_dialogs->confirmLogout();
}

void MainController::menuItemHelpAboutClick()
{
    if (m_dialogs)
        m_dialogs->menuItemHelpAboutClick();
}

void MainController::openContactForm()
{
    if (m_dialogs)
        m_dialogs->openContactForm(role(), getBundle());
}

// How long a thread other than the UI thread waits for the UI thread's answer.
static constexpr std::chrono::seconds kGlobalAlertAnswerTimeout{2};

// Can be called from other threads: the question is queued to this object's thread and the caller
// waits for at most the timeout. No answer in time counts as no.
bool MainController::canShowGlobalAlert()
{
    if (QThread::currentThread() != thread()) {
        // Asked on the UI thread; a controller destroyed before it answers says no.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> result = answer->get_future();
        QMetaObject::invokeMethod(
            this, [this, answer] { answer->set_value(canShowGlobalAlert()); }, Qt::QueuedConnection);
        // Leaves the queued call as the sole owner of the promise. If that call is discarded with
        // the controller, the promise breaks and the wait ends at once, not after the full
        // timeout.
        answer.reset();
        // A UI thread that is busy (or itself waits for this thread) answers no in time: no alert.
        if (result.wait_for(kGlobalAlertAnswerTimeout) != std::future_status::ready)
            return false;
        try {
            // Throws future_error for a broken promise, which is read as "no alert".
            return result.get();
        } catch (const std::future_error&) {
            return false;
        }
    }
    if (!m_dialogs)
        return false; // no view yet, so no active page either
    // No active page is passed on as an absent value, distinct from a page whose flags are 0.
    const std::optional<int> flags = m_activePage ? std::optional<int>(m_activePage->flags()) : std::nullopt;
    return m_dialogs->canShowGlobalAlert(role(), flags);
}

void MainController::clickOnSettings()
{
    m_shell.showSettings();
}

// Replaces an earlier action of the same name. An empty function brings the built-in behaviour
// back, because runMenuEntry tests it before the call.
void MainController::setMenuAction(const QString& entryName, std::function<void()> action)
{
    m_menuActions.insert(entryName, std::move(action));
}

// Walks every page list in the table, not just the one in the menu, so pages of another role or
// family have the new texts when they are opened.
void MainController::relabelAll(const helpers::BundlePtr& bundle)
{
    for (const auto& list : std::as_const(m_pages))
        for (const auto& page : list)
            page->relabel(bundle);
    relabel(bundle);
}

void MainController::onRelabel()
{
    // The menu entries carry their glyph before the text, so they are composed again.
    if (!m_viewRoot)
        return;
    for (const auto& entry : kMenuEntries) {
        auto* label = m_viewRoot->findChild<QLabel*>(QString::fromLatin1(entry[0]));
        const QString key = ViewLoader::textKeyOf(label);
        // The key doubles as the default text, so a missing translation shows the key. A label
        // without a key keeps its present text.
        if (label && !key.isEmpty())
            label->setText(
                withGlyph(QString::fromLatin1(entry[1]), helpers::Utilities::getLocalizedString(m_bundle, key, key)));
    }
}

// m_activePage is a reference of its own: without the reset the active page would outlive the
// cleared table.
void MainController::releasePageTable()
{
    m_activePage.reset();
    m_pages.clear();
}

// Goes through the duties in reverse order of their creation, as the destructor does.
void MainController::shutdown()
{
    for (auto it = m_duties.rbegin(); it != m_duties.rend(); ++it)
        (*it)->shutdown();
}

// ---- Priority block -----------------------------------------------------------------------

bool MainController::requestPriorityBlock(const void* holder, bool blockUI)
{
    {
        // One holder at a time: while A holds the block, B gets false, but A may ask again, for
        // instance to change blockUI. The lock covers the record alone, not the view.
        std::lock_guard lock(m_blockMutex);
        if (m_priorityBlocking && m_priorityBlocker != holder)
            return false;
        m_priorityBlocker = holder;
        m_priorityBlocking = true;
    }
    // The view follows later through the queue, so isPriorityBlocking can already answer true
    // while the split pane is still enabled.
    QPointer<MainController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, blockUI] {
            if (!self)
                return;
            // Kept besides the widget's own state so that onLayOut can apply it to a new view.
            self->m_priorityUIBlocking = blockUI;
            if (self->m_splitPane)
                self->m_splitPane->setEnabled(!blockUI);
        },
        Qt::QueuedConnection);
    return true;
}

void MainController::releasePriorityBlock(const void* holder)
{
    {
        std::lock_guard lock(m_blockMutex);
        // A release by anyone but the present holder is ignored, so a late one cannot end
        // another's block.
        if (!m_priorityBlocking || m_priorityBlocker != holder)
            return;
        // The holder's pointer stays as it is; it is compared only while the flag is set.
        m_priorityBlocking = false;
    }
    QPointer<MainController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_priorityUIBlocking = false;
            if (self->m_splitPane)
                self->m_splitPane->setEnabled(true);
        },
        Qt::QueuedConnection);
}

bool MainController::isPriorityBlocking() const
{
    std::lock_guard lock(m_blockMutex);
    return m_priorityBlocking;
}

// ---- User and role ------------------------------------------------------------------------

std::optional<auth::User> MainController::getUser() const
{
    std::lock_guard lock(m_userMutex);
    return m_user;
}

// The comparison and the store share one lock, which is freed before handleUserChange so that code
// reached from there can call getUser.
void MainController::setUser(const auth::User& user)
{
    bool changed = false;
    {
        std::lock_guard lock(m_userMutex);
        changed = m_user != user;
        m_user = user;
    }
    if (changed)
        handleUserChange(user);
}

// This role is stored apart from the one inside the user: page choice and alerts ask role(), while
// handleUserChange goes by the user's own. The logger is set up after the store.
void MainController::setRole(auth::AuthRoles role)
{
    m_role.store(role);
    initLogger();
}

// Shows what the user's role permits. Without a user the login text is empty and all three widgets
// are hidden. A DEALER gets the login box and the contact entry, a BASIC user the contact entry
// alone of these two.
void MainController::handleUserChange(const std::optional<auth::User>& user)
{
    // The login number stands in for an empty name: a nameless user with number 42 is shown as
    // "42".
    if (m_loginID)
        m_loginID->setText(!user ? QString("") : (user->name.isEmpty() ? QString::number(user->loginId) : user->name));
    // Points into the caller's user and is valid for this call only; null means nobody is logged
    // in.
    const auth::AuthRoles* role = user ? &user->role : nullptr;
    if (m_loginBox)
        m_loginBox->setVisible(role && *role != auth::AuthRoles::BASIC && *role != auth::AuthRoles::VELKO_PRODUCTION);
    if (m_btnContactPage)
        m_btnContactPage->setVisible(role && (*role == auth::AuthRoles::DEALER || *role == auth::AuthRoles::BASIC));
    if (m_btnCanAdapters)
        m_btnCanAdapters->setVisible(role && auth::isInternal(*role));
    // Only the maker's own roles have the CAN set-up, and only they register its consumers.
    if (role && auth::isInternal(*role))
        setupCanConfigurationLogic();
    // Passes the role to a set-up that already exists and does not create one for it.
    if (m_canSetup)
        m_canSetup->setRole(role ? std::optional(*role) : std::nullopt);
}

CanSetupController* MainController::canSetup()
{
    // Created on first use. The duties are asked for their rows at that moment and not again, so a
    // row must be available by the first call.
    if (!m_canSetup) {
        std::vector<CanSetupRow> rows;
        for (const auto& duties : m_duties)
            if (auto row = duties->canSetupRow())
                rows.push_back(std::move(*row));
        m_canSetup = new CanSetupController(std::move(rows), nullptr, this);
    }
    return m_canSetup;
}

void MainController::openCANSetup()
{
    // The dialog (and the CAN set-up's controls in it) first, then the interfaces it lists.
    helpers::ui::MaterialDialog* dialog = m_dialogs ? m_dialogs->connectivitySetupDialog() : nullptr;
    // The interfaces are reloaded even when there is no dialog to show.
    reloadCanDevices();
    if (dialog)
        dialog->showDialog();
}

} // namespace gantrel::core::controllers
