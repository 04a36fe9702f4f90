#include "core/controllers/MainController.h"

#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelManager.h"
#include "connectivity/socketcan/NativeCanUtils.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/SideMenuHandle.h"
#include "core/ViewLoader.h"
#include "core/console/ConsolePanel.h"
#include "core/console/FXOutputConsole.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/controllers/ProgressThrottle.h"
#include "core/controllers/quorra/QorTorqueCalibrationController.h"
#include "core/controllers/brenna/TorqueCalibrationController.h"
#include "core/controllers/brenna/TorvelModelCommunicator.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/http/WebApi.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/riding_behaviour/brenna/LegacyPresetMigration.h"
#include "core/process/brenna/FWUpdate/FWUpdater.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/process/ProcessContext.h"
#include "core/process/quorra/motorflashfix/LocalFlashReport.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "core/process/quorra/data/QuorraModulesBikeSource.h"
#include "core/process/brenna/data/TorvelModelRecordSource.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/ModuleType.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/motor/Motor.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/ThisThread.h"
#include "kovanta/KovantaSystem.h"
#include "quorra/QorSystem.h"
#include "utility/InterruptedError.h"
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
#include <QStackedWidget>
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

const char* const kMenuEntries[][2] = {
    {"btnCanAdapters", "USB"}, {"btnContactPage", "HELP"}, {"btnSettings", "SETTINGS"}, {"btnAbout", "INFO"}};

QString withGlyph(const QString& glyphName, const QString& text)
{
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:20px;\">%2</span>&nbsp;&nbsp;%3")
        .arg(helpers::IconFont::family(), helpers::IconFont::glyph(glyphName), text.toHtmlEscaped());
}

} // namespace

MainController::MainController()
    : m_brenna(std::make_unique<BreMainDuties>(*this)), m_quorra(std::make_unique<QorMainDuties>(*this))
{
    // The Quorra firmware updater starts this window's online check at the end of every run.
    process::FWUpdate::QorFWUpdater::setOnlineCheckStarter([this] { onlineUpdateCheck(); });
    // A unit update crossing firmware 2.2 replaces an older preset the unit still holds; the
    // profiles live with the helpers, which the updater's process code does not link.
    process::FWUpdate::FWUpdater::setProfileMigration(
        [](arvion::torvel::Torvel& unit) { helpers::riding_behaviour::LegacyPresetMigration::run(unit); });
    installProcessContext();
    // The heart-beat goes over the Torvel model's USB link (absent once this controller goes).
    setTorvelCommunicatorProvider([anchor = m_contextAnchor]() -> std::shared_ptr<TorvelUsbCommunicator> {
        std::lock_guard lock(anchor->mutex);
        if (!anchor->self)
            return nullptr;
        return std::make_shared<TorvelModelCommunicator>(anchor->self->getTorvel());
    });
}

MainController::~MainController()
{
    process::FWUpdate::QorFWUpdater::setOnlineCheckStarter({});
    process::FWUpdate::FWUpdater::setProfileMigration({});
    {
        // A provider copied by a process before this point answers "absent" from now on.
        std::lock_guard lock(m_contextAnchor->mutex);
        m_contextAnchor->self = nullptr;
    }
    process::ProcessContext::install({});
    // Their workers stop and are joined here, while the rest of this controller still exists.
    m_quorra.reset();
    m_brenna.reset();
}

void MainController::installProcessContext()
{
    m_contextAnchor = std::make_shared<ContextAnchor>();
    m_contextAnchor->self = this;
    // Each provider asks this controller while it exists and gives nothing after.
    const auto ask = [anchor = m_contextAnchor](auto fn) {
        return [anchor, fn]() -> decltype(fn(std::declval<MainController&>())) {
            std::lock_guard lock(anchor->mutex);
            if (!anchor->self)
                return {};
            return fn(*anchor->self);
        };
    };
    process::ProcessContext::Providers p;
    p.torvel = ask([](MainController& c) { return c.getTorvel(); });
    p.qorSystem = ask([](MainController& c) { return c.getQorSystem(); });
    p.kovantaSystem = ask([](MainController& c) { return c.getKV1System(); });
    p.user = ask([](MainController& c) { return c.getUser(); });
    p.qorBikeSource = ask([](MainController& c) -> std::shared_ptr<data::QorBikeSource> {
        return data::QuorraModulesBikeSource::fromSystem(c.getQorSystem());
    });
    p.rawVersion = [] { return ServiceGantrelApp::getGantrelRawVersion(); };
    p.version = [] { return ServiceGantrelApp::getGantrelVersion(); };
    p.role = [] { return ServiceGantrelApp::getRole(); };
    const auto recorded = [](QString text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    p.systemLanguage = [recorded] { return recorded(ServiceGantrelApp::getSystemLanguage()); };
    p.systemCountry = [recorded] { return recorded(ServiceGantrelApp::getSystemCountry()); };
    p.torvelRecordSource = ask([](MainController& c) -> std::shared_ptr<data::TorvelRecordSource> {
        return data::TorvelModelRecordSource::fromTorvel(c.getTorvel());
    });
    p.coreBundle = [] {
        return [bundle = ServiceGantrelApp::getCoreBundle()](const QString& key) -> std::optional<QString> {
            return bundle ? bundle->get(key) : std::nullopt;
        };
    };
    // A start of the Torvel's live data for a process; an absent controller gives a failed start.
    p.startTorvelLiveData = [anchor = m_contextAnchor](const QString& requester) -> std::future<bool> {
        std::shared_ptr<arvion::torvel::Torvel> torvel;
        {
            std::lock_guard lock(anchor->mutex);
            if (anchor->self)
                torvel = anchor->self->getTorvel();
        }
        if (!torvel) {
            std::promise<bool> failed;
            failed.set_value(false);
            return failed.get_future();
        }
        return torvel->startLiveData(requester);
    };
    // The Brenna calibration's heart-beat.
    p.startBreHeartBeat = [anchor = m_contextAnchor] {
        std::lock_guard lock(anchor->mutex);
        if (anchor->self)
            anchor->self->startSendingBreHeartBeat();
    };
    p.stopBreHeartBeat = [anchor = m_contextAnchor] {
        std::lock_guard lock(anchor->mutex);
        if (anchor->self)
            anchor->self->stopSendingBreHeartBeat();
    };
    process::ProcessContext::install(std::move(p));
}

QString MainController::getViewResourcePath() const { return ViewLoader::VIEW_PREFIX + QStringLiteral("MainView"); }

void MainController::bindView(QWidget* root)
{
    BaseController::bindView(root);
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
    m_vboxSideMenuLabels = m_vboxSideMenuLabelsWidget
                               ? qobject_cast<QVBoxLayout*>(m_vboxSideMenuLabelsWidget->layout())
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
    m_brenna->bindView(root);
    if (!m_pageContainer || !m_vboxSideMenuLabels || !m_systemFamilyCombo || !m_consoleContainer)
        throw ViewLoadError("MainView lacks pageContainer, vboxSideMenuLabels, systemFamilyCombo or consoleContainer");
    m_pageContainer->installEventFilter(this);
    // The floating layer stays hidden until a page puts content on it (it covers the page).
    if (auto* layer = root->findChild<QWidget*>(QStringLiteral("pageAppWideFloatHolder")))
        layer->hide();
    for (const auto& entry : kMenuEntries) {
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

void MainController::onLoad()
{
    const QString version = ServiceGantrelApp::getGantrelVersion();
    utility::OutputConsole::toStandardOutput(QStringLiteral("Velko Gantrel ") +
                                             (version.isNull() ? QStringLiteral("null") : version) + QStringLiteral("  ") +
                                             QString::number(ServiceGantrelApp::getGantrelRawVersion()));
}

void MainController::onLayOut()
{
    if (auto* logoutButton = qobject_cast<QPushButton*>(m_btnLogout.data()))
        connect(logoutButton, &QPushButton::clicked, this, &MainController::confirmLogout, Qt::UniqueConnection);
    handleUserChange(getUser());
    setActivePage(nullptr);
    if (m_splitPane)
        m_splitPane->setEnabled(!m_priorityUIBlocking);
    // The window's own dialogs go with this view (children of its root stack).
    if (m_rootStack && (!m_dialogs || m_dialogs->parent() != m_rootStack)) {
        QPointer<MainController> self(this);
        MainWindowDialogs::Hooks hooks;
        hooks.updaterRunning = [] { return process::FWUpdate::QorFWUpdater::getInstance()->isRunning(); };
        hooks.flashFixRunning = [self] { return self && self->m_quorra->isFlashFixRunning(); };
        hooks.openUrl = [](const QString& url) { BaseController::open_url(url); };
        hooks.logout = [self] {
            if (self)
                self->logout();
        };
        // The CAN set-up fills its dialog once that is first opened.
        hooks.fillConnectivitySetup = [self](QWidget* box, helpers::ui::MaterialDialog* dialog) {
            if (!self)
                return;
            QPointer<helpers::ui::MaterialDialog> shown(dialog);
            self->canSetup()->buildInto(box, [shown] {
                if (shown)
                    shown->close();
            });
        };
        m_dialogs = new MainWindowDialogs(m_rootStack, m_rootStack, std::move(hooks), m_rootStack);
    }
    if (m_dialogs) {
        m_dialogs->createDialoges();
        connect(m_dialogs, &MainWindowDialogs::fwUpdateClicked, this, &MainController::fwUpdate, Qt::UniqueConnection);
        connect(m_dialogs, &MainWindowDialogs::skipFwUpdateClicked, this, &MainController::skipFwUpdate,
                Qt::UniqueConnection);
        connect(m_dialogs, &MainWindowDialogs::flashFixConsentClicked, this, &MainController::flashFixConsent,
                Qt::UniqueConnection);
        connect(m_dialogs, &MainWindowDialogs::flashFixNoConsentClicked, this, &MainController::flashFixNoConsent,
                Qt::UniqueConnection);
        connect(m_dialogs, &MainWindowDialogs::continueToBundleUpdateClicked, this,
                &MainController::continueToBundleUpdate, Qt::UniqueConnection);
    }
    m_quorra->onLayOut(role());
    refreshFamilyItems();
    if (m_versionLabel) {
        const QString version = ServiceGantrelApp::getGantrelVersion();
        m_versionLabel->setText(QStringLiteral("VELKO Gantrel v") + (version.isNull() ? QStringLiteral("null") : version));
    }
    if (m_consoleContainer) {
        auto* layout = m_consoleContainer->layout();
        if (!layout) {
            layout = new QVBoxLayout(m_consoleContainer);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (item->widget())
                item->widget()->setParent(nullptr);
            delete item;
        }
        if (auto console = ServiceGantrelApp::getConsole())
            if (auto* node = console->getConsoleNode())
                layout->addWidget(node);
    }
    auto torvel = getTorvel();
    connect(m_systemFamilyCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updatingCombo || index < 0)
            return;
        const auto family = static_cast<ProductFamily>(m_systemFamilyCombo->itemData(index).toInt());
        setCurrentlyLoadedProductFamily(family);
    });
    QPointer<MainController> self(this);
    auto post = [self](std::function<void(MainController&)> fn) {
        QMetaObject::invokeMethod(
            self.data(), [self, fn] { if (self) fn(*self); }, Qt::QueuedConnection);
    };
    std::weak_ptr<arvion::torvel::Torvel> weakTorvel = torvel;
    observe(*torvel, [post, weakTorvel] {
        const auto t = weakTorvel.lock();
        const bool connected = t && t->isConnected();
        post([connected](MainController& c) {
            connected ? c.addConnectedSystem(ProductFamily::BRENNA) : c.removeConnectedSystem(ProductFamily::BRENNA);
        });
    });
    if (torvel->isConnected())
        addConnectedSystem(ProductFamily::BRENNA);
    // The CAN systems report their connection from device threads; the chooser and the
    // indicator change on the UI thread, one hop after the state is read there.
    auto watchSystem = [this, post](const auto& system, ProductFamily family) {
        std::weak_ptr weak = system;
        observe(*system, [post, weak, family] {
            post([weak, family](MainController& c) {
                const auto s = weak.lock();
                const bool connected = s && s->isConnected();
                QPointer<MainController> again(&c);
                QMetaObject::invokeMethod(
                    &c,
                    [again, connected, family] {
                        if (again)
                            connected ? again->addConnectedSystem(family) : again->removeConnectedSystem(family);
                    },
                    Qt::QueuedConnection);
            });
        });
        if (system->isConnected())
            addConnectedSystem(family);
    };
    watchSystem(getQorSystem(), ProductFamily::QUORRA);
    watchSystem(getKV1System(), ProductFamily::KOVANTA);
}

void MainController::refreshFamilyItems()
{
    if (!m_systemFamilyCombo)
        return;
    const QList<ProductFamily> items =
        m_connectedSystems.isEmpty() ? ServiceGantrelApp::getSupportedProductFamilies() : m_connectedSystems;
    m_updatingCombo = true;
    m_systemFamilyCombo->clear();
    for (ProductFamily f : items)
        m_systemFamilyCombo->addItem(helpers::toString(f), helpers::ordinal(f));
    if (const auto loaded = getLoadedSystem())
        m_systemFamilyCombo->setCurrentIndex(m_systemFamilyCombo->findData(helpers::ordinal(*loaded)));
    m_updatingCombo = false;
    const bool choice = m_systemFamilyCombo->count() != 1;
    if (m_systemViewBox)
        m_systemViewBox->setVisible(choice);
    if (m_systemViewSep)
        m_systemViewSep->setVisible(choice);
}

void MainController::addConnectedSystem(ProductFamily family)
{
    if (m_connectedSystems.contains(family))
        return;
    m_connectedSystems.append(family);
    onConnectedSystemsChanged();
}

void MainController::removeConnectedSystem(ProductFamily family)
{
    if (m_connectedSystems.removeAll(family) > 0)
        onConnectedSystemsChanged();
}

void MainController::onConnectedSystemsChanged()
{
    refreshFamilyItems();
    const auto loaded = getLoadedSystem();
    if (m_connectedSystems.isEmpty() || (loaded && m_connectedSystems.contains(*loaded)))
        setCurrentlyLoadedProductFamily(loaded);
    else
        setCurrentlyLoadedProductFamily(m_connectedSystems.constFirst());
}

std::optional<ProductFamily> MainController::getLoadedSystem() const
{
    const int v = m_loadedSystem.load();
    return v < 0 ? std::nullopt : std::optional<ProductFamily>(static_cast<ProductFamily>(v));
}

void MainController::setCurrentlyLoadedProductFamily(std::optional<ProductFamily> family)
{
    if (!family)
        family = getLoadedSystem();
    if (!family)
        family = ServiceGantrelApp::lastSeenProductFamily();
    const bool connected = m_connectedSystems.contains(*family);
    if (connected && ServiceGantrelApp::isSystemSupported(*family))
        ServiceGantrelApp::saveLastSeenSystem(*family);
    if (getLoadedSystem() != family) {
        m_loadedSystem.store(helpers::ordinal(*family));
        ServiceGantrelApp::reload(*family, true);
    }
    if (m_systemFamilyCombo) {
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
    CloseRequestFilter(QWidget* window, std::function<void()> close) : QObject(window), m_close(std::move(close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched != parent())
            return false;
        event->ignore();
        m_close();
        return true;
    }

private:
    std::function<void()> m_close;
};

} // namespace

template <class Controller>
void MainController::openProcessWindow(const QString& titleKey, const QString& errorText)
{
    QWidget* window = nullptr;
    try {
        auto controller = std::make_shared<Controller>();
        ViewLoader* loader = ServiceGantrelApp::getLoader();
        if (!loader)
            throw ViewLoadError("The view loader is not created yet");
        if constexpr (requires { Controller::registerView(*loader); })
            Controller::registerView(*loader);
        std::unique_ptr<QWidget> root(
            loader->load(controller->getViewResourcePath(), controller.get(), ServiceGantrelApp::getCoreBundle()));
        if (!root)
            throw ViewLoadError("The view is not a parent node");
        QMainWindow* owner = ServiceGantrelApp::getPrimaryStage();
        // A decorated window of its own, owned by the main window and blocking only it.
        window = new QWidget(owner, Qt::Dialog);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(ServiceGantrelApp::getStageIcon());
        window->setWindowModality(Qt::WindowModal);
        window->setWindowTitle(helpers::Utilities::getLocalizedString(getBundle(), titleKey, QString()));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root.release());
        window->setStyleSheet(owner ? owner->styleSheet() : ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        window->setFixedSize(window->sizeHint().expandedTo(QSize(320, 200)));
        // Centred over the main window (a plain widget is not placed by the toolkit as a dialog is).
        if (owner)
            window->move(owner->geometry().center() - window->rect().center());
        // The window keeps its controller for as long as it exists.
        connect(window, &QObject::destroyed, [controller]() mutable { controller.reset(); });
        std::weak_ptr<Controller> weak = controller;
        window->installEventFilter(new CloseRequestFilter(window, [weak] {
            if (auto c = weak.lock())
                c->close();
        }));
        window->show();
        controller->onLayOut();
    } catch (const std::exception& e) {
        if (window && !window->isVisible())
            delete window;
        if (auto console = utility::OutputConsole::instance())
            console->debugError(errorText + QString::fromLocal8Bit(e.what()));
    }
}

void MainController::openCalibrationProcess()
{
    openProcessWindow<TorqueCalibrationController>(QStringLiteral("calibration.dialog.title"),
                                                   QStringLiteral("Error opening Torque Calibration Process: "));
}

void MainController::openQorCalibrationProcess()
{
    openProcessWindow<QorTorqueCalibrationController>(QStringLiteral("qor_calibration.dialog.title"),
                                                      QStringLiteral("Error opening Qor Torque Calibration Process: "));
}

void MainController::handlePostFamilyLoaded(ProductFamily family)
{
    if (family == ProductFamily::QUORRA)
        m_quorra->onlineUpdateCheck();
    else if (family == ProductFamily::BRENNA)
        m_brenna->handleFamilyLoaded();
}

// ---- Navigation -----------------------------------------------------------------------------

void MainController::loadPagesAndShow(int index)
{
    QPointer<MainController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, index] {
            if (!self || !self->m_vboxSideMenuLabels)
                return;
            MainController& c = *self;
            if (c.m_rootStack)
                c.m_rootStack->setFocus();
            while (QLayoutItem* item = c.m_vboxSideMenuLabels->takeAt(0)) {
                if (QWidget* w = item->widget())
                    w->hide();
                delete item;
            }
            const auto pages = c.getPages(c.role(), c.getLoadedSystem());
            for (const auto& page : pages) {
                SideMenuHandle* handle = page->getHandle();
                handle->disconnect(&c);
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
            c.loadPage(index >= 0 && index < pages.size() ? pages[index] : pages.constFirst());
        },
        Qt::QueuedConnection);
}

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

void MainController::placeInContainer(QWidget* view, int x)
{
    view->setParent(m_pageContainer);
    view->setGeometry(x, 0, m_pageContainer->width(), m_pageContainer->height());
}

void MainController::loadPage(const std::shared_ptr<Page>& page)
{
    if (!page || page == m_activePage || !m_pageContainer)
        return;
    const auto allowed = getPages(role(), getLoadedSystem());
    if (!allowed.contains(page))
        return;
    try {
        // Build the view first: a failure leaves the current page as it is.
        page->getView();
        const bool animation = m_animationEnabled.load();
        if (m_activePage) {
            if (!animation) {
                immediateSwitch(page);
            } else if (!m_animationRunning) {
                m_animationRunning = true;
                animatePage(page);
            }
        } else if (!animation || allowed.size() == 1) {
            immediateSwitch(page);
        } else if (!m_animationRunning) {
            m_animationRunning = true;
            setActivePage(page);
            animatePageIn(page);
        }
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Error loading page ") + page->title() + QStringLiteral(": ") +
                                                QString::fromUtf8(e.what()));
        ServiceGantrelApp::logException(QStringLiteral("Error loading page ") + page->title(), &e);
    }
}

void MainController::detachPageViews()
{
    for (QWidget* child : m_pageContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setParent(nullptr);
}

void MainController::immediateSwitch(const std::shared_ptr<Page>& page)
{
    setActivePage(page);
    detachPageViews();
    QWidget* view = page->getView();
    placeInContainer(view, 0);
    view->show();
}

void MainController::animatePage(const std::shared_ptr<Page>& page)
{
    if (!m_activePage || !m_activePage->loadedView()) {
        setActivePage(page);
        animatePageIn(page);
        return;
    }
    QWidget* old = m_activePage->loadedView();
    auto* slide = new QPropertyAnimation(old, "pos", this);
    slide->setDuration(m_slideDurationMs);
    slide->setEndValue(QPoint(-m_pageContainer->width(), 0));
    std::weak_ptr<Page> weak = page;
    connect(slide, &QPropertyAnimation::finished, this, [this, weak] {
        if (auto p = weak.lock())
            animatePageIn(p);
        else
            m_animationRunning = false;
    });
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
                if (newState == QAbstractAnimation::Stopped && slide->currentTime() < slide->totalDuration())
                    m_animationRunning = false;
            });
}

void MainController::animatePageIn(const std::shared_ptr<Page>& page)
{
    if (!page) {
        m_animationRunning = false;
        return;
    }
    QWidget* view = nullptr;
    try {
        view = page->getView();
    } catch (const std::exception& e) {
        m_animationRunning = false;
        ServiceGantrelApp::logException(QStringLiteral("Error loading page ") + page->title(), &e);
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
    if (watched == m_pageContainer && event->type() == QEvent::Resize) {
        for (QWidget* child : m_pageContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->resize(m_pageContainer->size());
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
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
        if (const auto action = m_menuActions.value(entry->objectName()))
            action();
        else if (entry == m_btnAbout || entry == m_versionLabel || entry == m_systemViewLabel)
            menuItemHelpAboutClick();
        else if (entry == m_btnContactPage)
            openContactForm();
        else if (entry == m_btnCanAdapters)
            openCANSetup();
    } catch (const std::exception& e) {
        ServiceGantrelApp::logException(QStringLiteral("Error opening ") + entry->objectName(), &e);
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

bool MainController::canShowGlobalAlert()
{
    if (QThread::currentThread() != thread()) {
        // Asked on the UI thread; a controller destroyed before it answers says no.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> result = answer->get_future();
        QMetaObject::invokeMethod(this, [this, answer] { answer->set_value(canShowGlobalAlert()); }, Qt::QueuedConnection);
        answer.reset();
        // A UI thread that is busy (or itself waits for this thread) answers no in time: no alert.
        if (result.wait_for(kGlobalAlertAnswerTimeout) != std::future_status::ready)
            return false;
        try {
            return result.get();
        } catch (const std::future_error&) {
            return false;
        }
    }
    if (!m_dialogs)
        return false; // no view yet, so no active page either
    const std::optional<int> flags = m_activePage ? std::optional<int>(m_activePage->flags()) : std::nullopt;
    return m_dialogs->canShowGlobalAlert(role(), flags);
}

void MainController::selectProminentContainer(QWidget* panel)
{
    QStackedWidget* pane = m_dialogs ? m_dialogs->parentPane() : nullptr;
    if (!pane || !panel || pane->indexOf(panel) < 0)
        return;
    // The panel shown so far stays as it is (hidden by the stack); the rest are disabled.
    QWidget* shown = pane->currentWidget();
    for (int i = 0; i < pane->count(); ++i) {
        QWidget* other = pane->widget(i);
        if (other != panel && other != shown)
            other->setEnabled(false);
    }
    pane->setCurrentWidget(panel);
    panel->setEnabled(true);
}

void MainController::clickOnSettings() { ServiceGantrelApp::showSettings(); }

void MainController::setMenuAction(const QString& entryName, std::function<void()> action)
{
    m_menuActions.insert(entryName, std::move(action));
}

void MainController::releasePageTable()
{
    m_activePage.reset();
    m_pages.clear();
}

void MainController::shutdown()
{
    m_quorra->shutdown();
    m_brenna->shutdown();
}

// ---- Priority block -----------------------------------------------------------------------

bool MainController::requestPriorityBlock(const void* holder, bool blockUI)
{
    {
        std::lock_guard lock(m_blockMutex);
        if (m_priorityBlocking && m_priorityBlocker != holder)
            return false;
        m_priorityBlocker = holder;
        m_priorityBlocking = true;
    }
    QPointer<MainController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, blockUI] {
            if (!self)
                return;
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
        if (!m_priorityBlocking || m_priorityBlocker != holder)
            return;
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

void MainController::setRole(auth::AuthRoles role)
{
    m_role.store(role);
    initLogger();
}

void MainController::handleUserChange(const std::optional<auth::User>& user)
{
    if (m_loginID)
        m_loginID->setText(!user ? QString("") : (user->name.isEmpty() ? QString::number(user->loginId) : user->name));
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
}

CanSetupController* MainController::canSetup()
{
    if (!m_canSetup)
    {
        m_canSetup = new CanSetupController([this] { return getQorSystem(); }, nullptr, this);
        if (ServiceGantrelApp::isSystemSupported(ProductFamily::KOVANTA))
            m_canSetup->setKovantaSystemSource(
                [this](bool create) { return create ? getKV1System() : existingKV1System(); });
    }
    return m_canSetup;
}

void MainController::openCANSetup()
{
    // The dialog (and the CAN set-up's controls in it) first, then the interfaces it lists.
    helpers::ui::MaterialDialog* dialog = m_dialogs ? m_dialogs->connectivitySetupDialog() : nullptr;
    reloadCanDevices();
    if (dialog)
        dialog->showDialog();
}

// ---- Device-model roots -------------------------------------------------------------------

std::shared_ptr<arvion::torvel::Torvel> MainController::getTorvel()
{
    std::lock_guard lock(m_rootsMutex);
    if (!m_torvelRoot)
        m_torvelRoot = arvion::torvel::TorvelManager::getTorvel();
    return m_torvelRoot;
}

std::shared_ptr<quorra::QorSystem> MainController::getQorSystem()
{
    std::lock_guard lock(m_rootsMutex);
    if (!m_qorSystemRoot) {
        // Process singletons keep this system until the program's static objects go; its end
        // calls into the SocketCAN command runner, which must therefore be made before them.
        connectivity::socketcan::NativeCanUtils::commandRunner();
        m_qorSystemRoot = std::make_shared<quorra::QorSystem>(false);
    }
    return m_qorSystemRoot;
}

void MainController::setQorSystemForTesting(std::shared_ptr<quorra::QorSystem> system)
{
    std::lock_guard lock(m_rootsMutex);
    m_qorSystemRoot = std::move(system);
}

// The registration scans for interfaces and may run commands: on the shared pool, never on the
// thread that asked for the system (often the UI thread).
kovanta::KovantaSystem::Options MainController::kv1SystemOptions()
{
    kovanta::KovantaSystem::Options options;
    options.registerInBackground = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
    return options;
}

std::shared_ptr<kovanta::KovantaSystem> MainController::existingKV1System() const
{
    std::lock_guard lock(m_rootsMutex);
    return m_kv1SystemRoot;
}

void MainController::setKV1SystemForTesting(std::shared_ptr<kovanta::KovantaSystem> system)
{
    std::lock_guard lock(m_rootsMutex);
    m_kv1SystemRoot = std::move(system);
}

std::shared_ptr<kovanta::KovantaSystem> MainController::getKV1System()
{
    std::lock_guard lock(m_rootsMutex);
    if (!m_kv1SystemRoot)
        m_kv1SystemRoot = ServiceGantrelApp::isSystemSupported(ProductFamily::KOVANTA)
                              ? kovanta::KovantaSystem::externalSystem(kv1SystemOptions())
                              : std::make_shared<kovanta::KovantaSystem>();
    return m_kv1SystemRoot;
}

} // namespace gantrel::core::controllers
