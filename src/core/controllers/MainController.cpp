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
#include "core/controllers/QorTorqueCalibrationController.h"
#include "core/controllers/TorqueCalibrationController.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/http/WebApi.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/process/FWUpdate/QorFWUpdater.h"
#include "core/process/ProcessContext.h"
#include "core/process/motorflashfix/LocalFlashReport.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "core/process/data/QuorraModulesBikeSource.h"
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
{
    // The Quorra firmware updater starts this window's online check at the end of every run.
    process::FWUpdate::QorFWUpdater::setOnlineCheckStarter([this] { onlineUpdateCheck(); });
    installProcessContext();
}

MainController::~MainController()
{
    process::FWUpdate::QorFWUpdater::setOnlineCheckStarter({});
    {
        // A provider copied by a process before this point answers "absent" from now on.
        std::lock_guard lock(m_contextAnchor->mutex);
        m_contextAnchor->self = nullptr;
    }
    process::ProcessContext::install({});
    removeFlashFixSubscriptions();
    {
        std::vector<KickOverrunTask> tasks;
        {
            std::lock_guard lock(m_kickOverrunMutex);
            tasks.swap(m_kickOverrunTasks);
        }
        for (auto& task : tasks)
            task.thread.requestStop();
    } // joined here
    stopOnlineChecks();
    if (m_heartBeatExecutor.joinable()) {
        m_heartBeatExecutor.requestStop();
        m_heartBeatExecutor.join();
    }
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
    // The Torvel unit model offers no start of live data yet: left empty, a start fails.
    process::ProcessContext::install(std::move(p));
}

void MainController::stopOnlineChecks()
{
    std::vector<OnlineCheck> checks;
    {
        std::lock_guard lock(m_onlineChecksMutex);
        checks.swap(m_onlineChecks);
    }
    for (OnlineCheck& check : checks)
        check.thread.requestStop();
    checks.clear(); // joins them, before the members they use go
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
    m_dialogOldFirmwareDetected = root->findChild<QWidget*>(QStringLiteral("dialogOldFirmwareDetected"));
    m_lblOldFirmwareDetectedSoftwareVersion = root->findChild<QLabel*>(QStringLiteral("lblOldFirmwareDetectedSoftwareVersion"));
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
        hooks.flashFixRunning = [self] { return self && self->isFlashFixRunning(); };
        hooks.openUrl = [](const QString& url) { BaseController::open_url(url); };
        hooks.logout = [self] {
            if (self)
                self->logout();
        };
        m_dialogs = new MainWindowDialogs(m_rootStack, m_rootStack, std::move(hooks), m_rootStack);
    }
    if (m_dialogs) {
        m_dialogs->createDialoges();
        if (QWidget* box = m_dialogs->body(QStringLiteral("connectivitySetupDialogBox"))) {
            QPointer<helpers::ui::MaterialDialog> dialog = m_dialogs->connectivitySetupDialog();
            canSetup()->buildInto(box, [dialog] {
                if (dialog)
                    dialog->close();
            });
        }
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
    if (const auto r = role(); r == auth::AuthRoles::BASIC || r == auth::AuthRoles::DEALER)
        installFlashFixSubscriptions();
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

bool MainController::onlineBundleReachable()
{
    try {
        const auto api = helpers::http::WebApi::fromSettings();
        if (!api)
            return false;
        const auto latest = api->latestFirmware(helpers::http::WebApi::FirmwareKind::QUORRA_BUNDLE);
        if (!latest || !latest->manifestUrl)
            return false;
        api->fetchManifest(*latest->manifestUrl, latest->manifestHash, helpers::http::WebApi::LATEST_MANIFEST_TIMEOUT);
        return api->resolve(latest->firmwareUrl).has_value();
    } catch (const utility::InterruptedError&) {
        throw;
    } catch (const std::exception& e) {
        if (auto console = utility::OutputConsole::instance())
            console->debugWarning(QStringLiteral("Online firmware check failed: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void MainController::onlineUpdateCheck()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_onlineChecksMutex);
    std::erase_if(m_onlineChecks, [](const OnlineCheck& check) { return check.done->load(); });
    // The destructor stops and joins the checks before the members they use go.
    m_onlineChecks.push_back({done, utility::WorkerThread("online-check", [this, done] {
                                  try {
                                      runOnlineCheck();
                                  } catch (const utility::InterruptedError&) {
                                  } catch (const std::exception& e) {
                                      if (auto console = utility::OutputConsole::instance())
                                          console->debugError(QStringLiteral("Online firmware check failed: ")
                                                              + QString::fromLocal8Bit(e.what()));
                                  }
                                  done->store(true);
                              })});
}

namespace {

// A module counts as present while it is connected in any mode.
bool present(const quorra::QuorraModule& module)
{
    const quorra::ModuleState state = module.getState();
    return state == quorra::ModuleState::APP_CONNECTED || state == quorra::ModuleState::BL_CONNECTED
           || state == quorra::ModuleState::TEST_CONNECTED;
}

} // namespace

void MainController::runOnlineCheck()
{
    const auto updater = process::FWUpdate::QorFWUpdater::getInstance();
    if (!updater->getOnlineBundle())
        updater->checkForFWUpdate();
    const auto bundle = updater->getOnlineBundle();
    if (!bundle || !bundle->isValid()) {
        ServiceGantrelApp::notify(NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, true);
        return;
    }
    const auto system = getQorSystem();
    if (!system || !system->isConnected())
        return;
    if (!utility::ThisThread::sleepFor(m_onlineCheckPause))
        throw utility::InterruptedError();

    // Display, motor, battery, torque sensor: a newer image in the bundle, or a module that stays
    // outside its application (bootloader or test mode) for another pause while nothing else
    // holds the bike, counts as an update.
    bool update = false;
    const std::shared_ptr<quorra::QuorraModule> motor = system->getMotor();
    const auto motorInApp = [&motor] { return motor && motor->isAppConnected(); };
    const std::shared_ptr<quorra::QuorraModule> modules[] = {system->getDisplay(), motor, system->getBattery(),
                                                             system->getTorqueSensor()};
    for (const auto& module : modules) {
        if (!module || !present(*module))
            continue;
        if (!update)
            update = module->canBeUpdatedWith(*bundle);
        const bool torqueSensor = module == modules[3];
        const auto outsideApplication = [&] {
            return !isPriorityBlocking() && present(*module) && !module->isAppConnected()
                   && (!torqueSensor || motorInApp());
        };
        if (update || !outsideApplication())
            continue;
        if (!updater->isRunning() && !utility::ThisThread::sleepFor(m_onlineCheckPause))
            throw utility::InterruptedError();
        update = outsideApplication() && !updater->isRunning();
    }
    ServiceGantrelApp::notify(NotificationType::FIRMWARE_UPDATE_AVAILABLE, update);
    if (!update || !canShowGlobalAlert())
        return;
    const qint64 now = onlineCheckNow();
    if (m_firmwareUpdateNotifiedForSession.load() && now - m_firmwareUpdateLastNotified.load() < 300001)
        return;
    m_firmwareUpdateLastNotified.store(now);
    m_firmwareUpdateNotifiedForSession.store(true);
    QPointer<MainController> self(this);
    QMetaObject::invokeMethod(
        this, [self, bundle] { if (self) self->showOnlineInvitation(*bundle); }, Qt::QueuedConnection);
}

bool MainController::isBatteryCase(const quorra::FirmwareBundle& bundle)
{
    const auto system = getQorSystem();
    const auto battery = system ? system->getBattery() : nullptr;
    const auto motor = system ? system->getMotor() : nullptr;
    if (!battery || !motor || !present(*battery) || !motor->isAppConnected())
        return false;
    // A battery type above VESSA430_S is a Vessa 480; motors below 2.1 do not support it.
    const auto type = battery->getType();
    if (!type || quorra::ModuleTypes::code(*type) <= quorra::ModuleTypes::code(quorra::ModuleType::VESSA430_S))
        return false;
    return static_cast<std::int64_t>(motor->getRawFWVersion()) < quorra::motor::Motor::FW_VERSION_2_1()
           && motor->canBeUpdatedWith(bundle);
}

void MainController::showOnlineInvitation(const quorra::FirmwareBundle& bundle)
{
    if (!m_dialogs || !m_dialogs->onlineDialog())
        return;
    if (auto* line = m_dialogs->onlineDialog()->findChild<QLabel*>(QStringLiteral("updateMsgLbl2"))) {
        const bool batteryCase = isBatteryCase(bundle);
        line->setText(helpers::Utilities::getLocalizedString(
            getBundle(), batteryCase ? QStringLiteral("main_view.online_dial.msg3") : QStringLiteral("main_view.online_dial.msg2"),
            QString()));
        QStringList classes = line->property("styleClass").toString().split(' ', Qt::SkipEmptyParts);
        classes.removeAll(QStringLiteral("bold"));
        if (batteryCase)
            classes.append(QStringLiteral("bold"));
        line->setProperty("styleClass", classes.join(' '));
        // The window's style sheet has no rule for the class: the weight is set on the line itself.
        line->setStyleSheet(batteryCase ? QStringLiteral("font-weight: bold;") : QString());
        line->style()->unpolish(line);
        line->style()->polish(line);
    }
    m_dialogs->onlineDialog()->showDialog();
}

void MainController::fwUpdate()
{
    if (m_dialogs) {
        if (m_dialogs->onlineWarningDialog())
            m_dialogs->onlineWarningDialog()->close();
        if (m_dialogs->onlineDialog())
            m_dialogs->onlineDialog()->close();
    }
    const auto bundle = process::FWUpdate::QorFWUpdater::getInstance()->getOnlineBundle();
    ServiceGantrelApp::qorFWBundleUpdater(std::const_pointer_cast<quorra::FirmwareBundle>(bundle));
}

void MainController::skipFwUpdate()
{
    if (!m_dialogs)
        return;
    if (m_dialogs->onlineDialog())
        m_dialogs->onlineDialog()->close();
    if (m_dialogs->onlineWarningDialog())
        m_dialogs->onlineWarningDialog()->showDialog();
}

void MainController::skipFwUpdate1()
{
    if (m_dialogs && m_dialogs->onlineWarningDialog())
        m_dialogs->onlineWarningDialog()->close();
}

void MainController::guessInstalledBundle()
{
    if (const auto system = getQorSystem())
        system->guessInstalledBundle();
}

void MainController::setOnlineCheckClockForTesting(std::function<qint64()> clock, std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_onlineClockMutex);
    m_onlineClock = std::move(clock);
    m_onlineCheckPause = pause;
}

qint64 MainController::onlineCheckNow() const
{
    std::lock_guard lock(const_cast<std::mutex&>(m_onlineClockMutex));
    return m_onlineClock ? m_onlineClock() : QDateTime::currentMSecsSinceEpoch();
}

// ---- Motor flash fix ----------------------------------------------------------------------------

// Passes the motor update's progress on to the bar, about a hundred steps per update.
class MainController::FlashFixProgress : public utility::ProgressNotifier
{
public:
    explicit FlashFixProgress(std::shared_ptr<ContextAnchor> anchor) : m_anchor(std::move(anchor)) {}

    void updateProgress(double fraction) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_throttle.pass(fraction))
                return;
        }
        post(fraction);
    }
    void updateFinished(bool) override { post(1.0); }

private:
    void post(double fraction)
    {
        std::lock_guard lock(m_anchor->mutex);
        if (!m_anchor->self)
            return;
        QPointer<MainController> main(m_anchor->self);
        QMetaObject::invokeMethod(
            main.data(),
            [main, fraction] {
                if (!main)
                    return;
                if (auto* bar = qobject_cast<QProgressBar*>(main->flashFixWidget(QStringLiteral("motorProgressBar"))))
                    bar->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * MainWindowDialogs::kMotorBarRange)));
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<ContextAnchor> m_anchor;
    std::mutex m_mutex;
    ProgressThrottle m_throttle;
};

void MainController::setFlashFixHooks(FlashFixHooks hooks)
{
    std::lock_guard lock(m_flashFixMutex);
    m_flashFixHooks = std::move(hooks);
}

std::shared_ptr<MainController::FlashFix> MainController::flashFix() const
{
    std::function<std::shared_ptr<FlashFix>()> get;
    {
        std::lock_guard lock(m_flashFixMutex);
        get = m_flashFixHooks.flashFix;
    }
    return get ? get() : FlashFix::getInstance();
}

bool MainController::isFlashFixRunning() const
{
    bool injected = false;
    {
        std::lock_guard lock(m_flashFixMutex);
        injected = bool(m_flashFixHooks.flashFix);
    }
    // Only this window starts the fix: one it never started is not running (and is not made
    // just to be asked).
    std::shared_ptr<FlashFix> fix;
    if (injected)
        fix = flashFix();
    else {
        std::lock_guard lock(m_flashFixMutex);
        fix = m_startedFlashFix.lock();
    }
    return fix && fix->isRunning();
}

QWidget* MainController::flashFixWidget(const QString& name) const
{
    return m_dialogs ? m_dialogs->flashFixWidget(name) : nullptr;
}

void MainController::installFlashFixSubscriptions()
{
    if (!m_flashFixProgress)
        m_flashFixProgress = std::make_shared<FlashFixProgress>(m_contextAnchor);
    std::function<void()> loadRecords;
    {
        std::lock_guard lock(m_flashFixMutex);
        loadRecords = m_flashFixHooks.loadRecords;
    }
    if (!loadRecords)
        loadRecords = [] { process::motorflashfix::LocalFlashReport::load(); };
    QThreadPool::globalInstance()->start([loadRecords] {
        try {
            loadRecords();
        } catch (const std::exception& e) {
            if (auto console = utility::OutputConsole::instance())
                console->debugError(QStringLiteral("Loading the flash-fix records failed: ") + QString::fromLocal8Bit(e.what()));
        }
    });
    const auto system = getQorSystem();
    if (!system)
        return;
    if (m_subscribedSystem && m_subscribedSystem != system)
        removeFlashFixSubscriptions();
    m_subscribedSystem = system;
    // A subscription of the same owner and key replaces the one of an earlier layout.
    if (const auto& motor = system->getMotor()) {
        motor->registerSubscriber<quorra::motor::MotorFlashStatus>(
            this, quorra::motor::MotorProperty::FLASH_STATUS(),
            [this](const quorra::motor::MotorFlashStatus& status) { handleFlashStatus(status); });
        motor->registerSubscriber<quorra::ModuleState>(&m_kickOverrunOwner, quorra::motor::MotorProperty::CONNECTIVITY(),
                                                       [this](const quorra::ModuleState&) { correctKickOverrun(); });
        motor->registerSubscriber<quorra::motor::KickOverrunState>(
            &m_kickOverrunOwner, quorra::motor::MotorProperty::KICK_OVERRUN_STATUS(),
            [this](const quorra::motor::KickOverrunState&) { correctKickOverrun(); });
    }
    if (const auto& display = system->getDisplay())
        display->registerSubscriber<quorra::ModuleState>(&m_kickOverrunOwner, quorra::display::DisplayProperty::CONNECTIVITY(),
                                                         [this](const quorra::ModuleState&) { correctKickOverrun(); });
}

void MainController::removeFlashFixSubscriptions()
{
    const auto system = std::exchange(m_subscribedSystem, nullptr);
    if (!system)
        return;
    if (const auto& motor = system->getMotor()) {
        motor->removeAllSubscribers(this);
        motor->removeAllSubscribers(&m_kickOverrunOwner);
    }
    if (const auto& display = system->getDisplay())
        display->removeAllSubscribers(&m_kickOverrunOwner);
}

void MainController::handleFlashStatus(const quorra::motor::MotorFlashStatus& status)
{
    const bool needsFixing = status.needsFixing();
    if (status.cloudReported() && !needsFixing)
        return;
    const auto fix = flashFix();
    if (!fix || fix->isRunning())
        return;
    if (needsFixing && !requestPriorityBlock(fix.get(), true))
        return;
    if (auto console = utility::OutputConsole::instance())
        console->debugMessage(QStringLiteral("We requested a priority block for the flash fix process, ") + status.toString());
    m_flashFixState.store(static_cast<int>(fix->getState()));
    fix->setProgressNotifier(m_flashFixProgress);
    fix->setCurrentSnapshot(status);
    fix->setInitialSnapshot(status);
    {
        std::lock_guard lock(m_flashFixMutex);
        m_startedFlashFix = fix;
    }
    std::weak_ptr<FlashFix> weak = fix;
    observe(*fix, [this, weak] {
        const auto f = weak.lock();
        if (!f)
            return;
        const auto state = f->getState();
        if (m_flashFixState.exchange(static_cast<int>(state)) != static_cast<int>(state))
            handleQorMotorFlashFixState(state);
    });
    fix->startProcess(false);
}

void MainController::handleQorMotorFlashFixState(FlashFix::State state)
{
    QPointer<MainController> self(this);
    QMetaObject::invokeMethod(
        this, [self, state] { if (self) self->applyFlashFixState(state); }, Qt::QueuedConnection);
}

void MainController::showFlashFixPanel(const QString& name)
{
    QWidget* panel = flashFixWidget(name);
    QStackedWidget* pane = m_dialogs ? m_dialogs->parentPane() : nullptr;
    if (panel && pane && pane->currentWidget() != panel)
        selectProminentContainer(panel);
}

void MainController::applyFlashFixState(FlashFix::State state)
{
    helpers::ui::MaterialDialog* dialog = m_dialogs ? m_dialogs->fwFlashFixDialog() : nullptr;
    if (!dialog)
        return;
    const bool open = dialog->isOpen();
    auto* indicator = flashFixWidget(QStringLiteral("waitFixProgressIndicator"));
    const auto front = [this](const char* name) { MainWindowDialogs::bringToFront(flashFixWidget(QString::fromLatin1(name))); };
    const auto fix = flashFix();
    using S = FlashFix::State;
    switch (state) {
    case S::IDLE: {
        releasePriorityBlock(fix.get());
        if (!open) {
            onlineUpdateCheck();
            return;
        }
        const auto status = fix ? fix->getCurrentSnapshot() : std::nullopt;
        showFlashFixResult(status ? status->flashState() : FlashState::NA, fix && fix->isUpdateAttempted(),
                           fix && fix->getFurtherUpdateBundle() != nullptr);
        return;
    }
    case S::RUNNING:
        if (open) {
            if (indicator)
                indicator->setEnabled(false);
            if (auto* bar = qobject_cast<QProgressBar*>(flashFixWidget(QStringLiteral("motorProgressBar"))))
                bar->setValue(0);
            front("motorProgressBarPane");
        }
        return;
    case S::WAITING_USER_CONSENT:
        requestPriorityBlock(fix.get(), true);
        selectProminentContainer(flashFixWidget(QStringLiteral("securityPatchNeededBox")));
        dialog->showDialog();
        return;
    case S::FIRMWARE_UPDATE:
        if (open) {
            front("motorProgressBarPane");
            if (indicator)
                indicator->setEnabled(false);
            showFlashFixPanel(QStringLiteral("waitBox"));
        }
        return;
    case S::APPLYING_FIX:
        if (open) {
            if (indicator)
                indicator->setEnabled(true);
            front("waitFixProgressIndicatorPane");
            showFlashFixPanel(QStringLiteral("waitBox"));
        }
        return;
    case S::ATTEMPT_AUTOMATIC_RECOVERY:
        showFlashFixPanel(QStringLiteral("waitUpdateSettingsBox"));
        if (!open)
            dialog->showDialog();
        return;
    }
}

void MainController::showFlashFixResult(FlashState f, bool updateAttempted, bool furtherUpdate)
{
    helpers::ui::MaterialDialog* dialog = m_dialogs ? m_dialogs->fwFlashFixDialog() : nullptr;
    if (!dialog)
        return;
    const auto front = [this](const QString& name) { MainWindowDialogs::bringToFront(flashFixWidget(name)); };
    using F = FlashState;
    switch (f) {
    case F::ERASED_DISABLED:
    case F::INTACT_DISABLED:
        showFlashFixPanel(QStringLiteral("driveSystemDisabledBox"));
        return;
    case F::ERASED:
    case F::ERASED_LEGALIZED:
        if (QWidget* dealer = flashFixWidget(QStringLiteral("lblInterruptedContactDealer")))
            dealer->setVisible(role() == auth::AuthRoles::BASIC);
        showFlashFixPanel(QStringLiteral("recoveryInterruptedBox"));
        return;
    case F::INTACT:
    case F::INTACT_CORRECTED_OEM_WRONG_DATA:
    case F::ERASED_FULLY_RECOVERED: {
        const QString suffix = furtherUpdate ? QString() : QStringLiteral("NoFurtherUpdate");
        front(furtherUpdate ? QStringLiteral("furtherUpdate") : QStringLiteral("noFurtherUpdate"));
        auto* heading = qobject_cast<QLabel*>(flashFixWidget(
            furtherUpdate ? QStringLiteral("lblSuccessFurtherUpdateHeader") : QStringLiteral("lblSuccessNoFurtherUpdateHeader")));
        const QString headingKey = updateAttempted ? QStringLiteral("main_view.result_dial.heading")
                                                   : QStringLiteral("main_view.result_dial.heading_restore_only");
        if (heading)
            heading->setText(helpers::Utilities::getLocalizedString(getBundle(), headingKey, QString()));
        const QString pane = !updateAttempted                     ? QStringLiteral("onlyRecovered")
                             : f == F::ERASED_FULLY_RECOVERED ? QStringLiteral("motorUpdatedRecovered")
                                                                  : QStringLiteral("motorUpdated");
        front(pane + suffix);
        showFlashFixPanel(QStringLiteral("successBox"));
        return;
    }
    case F::ERASED_LEGALIZED_NOT_RECOVERED:
    case F::ERASED_MES_DATA_RECOVERED:
    case F::ERASED_OEM_DATA_RECOVERED:
        front(furtherUpdate ? QStringLiteral("configurationLostFurtherUpdate") : QStringLiteral("configurationLostNoFurtherUpdate"));
        showFlashFixPanel(QStringLiteral("configurationLostBox"));
        return;
    case F::NA:
        dialog->close();
        onlineUpdateCheck();
        return;
    }
}

void MainController::answerFlashFixConsent(bool yes)
{
    std::function<void(bool)> answer;
    {
        std::lock_guard lock(m_flashFixMutex);
        answer = m_flashFixHooks.answerConsent;
    }
    answer ? answer(yes) : FlashFix::answerConsent(yes);
    selectProminentContainer(flashFixWidget(yes ? QStringLiteral("waitBox") : QStringLiteral("driveSystemDisabledBox")));
}

void MainController::flashFixConsent()
{
    answerFlashFixConsent(true);
}

void MainController::flashFixNoConsent()
{
    answerFlashFixConsent(false);
}

void MainController::continueToBundleUpdate()
{
    const auto fix = flashFix();
    const auto bundle = fix ? fix->getFurtherUpdateBundle() : nullptr;
    fixDialogClose();
    ServiceGantrelApp::qorFWBundleUpdater(std::const_pointer_cast<quorra::FirmwareBundle>(bundle));
}

void MainController::fixDialogClose()
{
    if (m_dialogs)
        m_dialogs->fixDialogClose();
}

void MainController::openVelkoSupport()
{
    if (m_dialogs)
        m_dialogs->openVelkoSupport();
}

bool MainController::kickOverrunToBeDisabled(std::optional<quorra::display::Display::ControlType> type,
                                             std::optional<quorra::display::Display::ControlMapping> mapping)
{
    using T = quorra::display::Display::ControlType;
    using M = quorra::display::Display::ControlMapping;
    if (!type)
        return false;
    if (*type == T::ROAD || *type == T::ROAD_NEW)
        return true;
    return mapping == M::URBAN && (*type == T::RING || *type == T::RING_DIGITAL || *type == T::MODE);
}

void MainController::correctKickOverrun()
{
    const auto system = getQorSystem();
    const auto motor = system ? system->getMotor() : nullptr;
    const auto display = system ? system->getDisplay() : nullptr;
    if (!motor || !display || !motor->isAppConnected() || !display->isAppConnected()
        || motor->getKickOverrunState() != quorra::motor::KickOverrunState::INTACT)
        return;
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(m_flashFixMutex);
        delay = m_flashFixHooks.kickOverrunDelay;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_kickOverrunMutex);
    std::erase_if(m_kickOverrunTasks, [](const KickOverrunTask& task) { return task.done->load(); });
    m_kickOverrunTasks.push_back({done, utility::WorkerThread("kick-overrun", [this, done, delay] {
                                      runKickOverrunCorrection(delay);
                                      done->store(true);
                                  })});
}

void MainController::runKickOverrunCorrection(std::chrono::milliseconds delay)
{
    if (!utility::ThisThread::sleepFor(delay))
        return;
    const auto debug = [](const QString& text) {
        if (auto console = utility::OutputConsole::instance())
            console->debugMessage(text);
    };
    try {
        const auto system = getQorSystem();
        const auto motor = system ? system->getMotor() : nullptr;
        const auto display = system ? system->getDisplay() : nullptr;
        if (!motor || !display || !motor->isAppConnected() || !display->isAppConnected()
            || motor->getKickOverrunState() != quorra::motor::KickOverrunState::INTACT)
            return;
        if (motor->getKickOverrunEnabled() != std::optional<bool>(true))
            return;
        if (!kickOverrunToBeDisabled(display->getControlType(), display->getControlMapping()))
            return;
        if (!motor->writeParameter(quorra::motor::parameters::MotorParam::EnableOverrun, quorra::parameters::PieceValues{0}))
            throw std::runtime_error("the motor did not take the write");
        debug(QStringLiteral("Kick overrun has been disabled by the system based on the control type and mapping"));
    } catch (const std::exception& e) {
        debug(QStringLiteral("Failed to correct kick overrun: ") + QString::fromLocal8Bit(e.what()));
    }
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

// ---- Torvel heart-beat ------------------------------------------------------------------------

std::array<std::uint8_t, 3> MainController::heartBeatVersion(qint64 rawVersion, const QString& text)
{
    if (rawVersion != 0)
        return {std::uint8_t((rawVersion >> 32) & 0xFF), std::uint8_t((rawVersion >> 24) & 0xFF),
                std::uint8_t((rawVersion >> 16) & 0xFF)};
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([1-9]\\d*)\\.(\\d+)(\\.(\\d+))?(?:-([a-zA-Z0-9]+))?")));
    QString plain = text;
    plain.remove(QLatin1Char('v'));
    const auto match = pattern.match(plain);
    if (!match.hasMatch())
        return {0, 0, 0};
    const auto byte = [&match](int group) { return std::uint8_t(match.captured(group).toULongLong() & 0xFF); };
    return {byte(1), byte(2), match.hasCaptured(4) ? byte(4) : std::uint8_t(0)};
}

void MainController::setTorvelCommunicatorProvider(std::function<std::shared_ptr<TorvelUsbCommunicator>()> provider)
{
    std::lock_guard lock(m_heartBeatMutex);
    m_torvelCommunicator = std::move(provider);
}

void MainController::setHeartBeatPeriod(std::chrono::milliseconds period)
{
    std::lock_guard lock(m_heartBeatMutex);
    m_heartBeatPeriod = period;
}

bool MainController::isSendingBreHeartBeat() const
{
    std::lock_guard lock(m_heartBeatMutex);
    return m_sendBreHeartBeat;
}

void MainController::startSendingBreHeartBeat()
{
    const auto version = heartBeatVersion(ServiceGantrelApp::getGantrelRawVersion(), ServiceGantrelApp::getGantrelVersion());
    QByteArray payload(5, char(0));
    payload[0] = char(version[0]);
    payload[1] = char(version[1]);
    payload[2] = char(version[2]);
    payload[3] = char(static_cast<int>(role()));
    std::lock_guard lock(m_heartBeatMutex);
    // A new start number ends the loop running now at its next check.
    const std::uint64_t generation = ++m_heartBeatGeneration;
    m_sendBreHeartBeat = false;
    if (!m_heartBeatExecutor.joinable())
        m_heartBeatExecutor = utility::WorkerThread("BreHeartBeat", [this](std::stop_token token) {
            runHeartBeatExecutor(token);
        });
    m_heartBeatQueue.push_back([this, generation, payload] { runHeartBeatLoop(generation, payload); });
    m_heartBeatWake.notify_all();
}

void MainController::stopSendingBreHeartBeat()
{
    std::lock_guard lock(m_heartBeatMutex);
    ++m_heartBeatGeneration;
    m_sendBreHeartBeat = false;
    m_heartBeatWake.notify_all();
}

void MainController::runHeartBeatExecutor(std::stop_token token)
{
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_heartBeatMutex);
            if (!m_heartBeatWake.wait(lock, token, [this] { return !m_heartBeatQueue.empty(); }))
                return;
            task = std::move(m_heartBeatQueue.front());
            m_heartBeatQueue.pop_front();
        }
        task();
    }
}

void MainController::runHeartBeatLoop(std::uint64_t generation, QByteArray payload)
{
    std::unique_lock lock(m_heartBeatMutex);
    if (generation != m_heartBeatGeneration)
        return; // stopped or started again before this loop began
    m_sendBreHeartBeat = true;
    const std::stop_token token = utility::ThisThread::stopToken();
    std::uint8_t counter = 0;
    while (true) {
        const auto communicator = m_torvelCommunicator ? m_torvelCommunicator() : nullptr;
        const auto period = m_heartBeatPeriod;
        lock.unlock();
        payload[4] = char(counter);
        try {
            if (!communicator)
                throw std::runtime_error("no USB communicator");
            communicator->sendHeartBeat(payload);
        } catch (const std::exception&) {
            lock.lock();
            break; // no unit to talk to: the loop ends silently
        }
        counter = std::uint8_t(counter + 1);
        lock.lock();
        if (m_heartBeatWake.wait_for(lock, token, period, [&] { return generation != m_heartBeatGeneration; }))
            break;
        if (token.stop_requested())
            break;
    }
    if (generation == m_heartBeatGeneration)
        m_sendBreHeartBeat = false;
}

void MainController::handlePostFamilyLoaded(ProductFamily family)
{
    if (family == ProductFamily::QUORRA) {
        onlineUpdateCheck();
        return;
    }
    if (family != ProductFamily::BRENNA)
        return;
    const auto role = this->role();
    if (role == auth::AuthRoles::VELKO_SUPERUSER || role == auth::AuthRoles::OEM_PRODUCTION)
        return;
    const auto text = getTorvel()->softwareVersion();
    if (!text)
        return;
    const auto v = softwareVersionNumber(*text);
    if (!v)
        return;
    if (*v < TORVEL_MIN_SOFTWARE_VERSION) {
        if (m_lblOldFirmwareDetectedSoftwareVersion)
            m_lblOldFirmwareDetectedSoftwareVersion->setText(settings::Settings::numberText(*v));
        if (m_dialogOldFirmwareDetected) {
            m_dialogOldFirmwareDetected->show();
            m_dialogOldFirmwareDetected->raise();
        }
        if (auto c = utility::OutputConsole::instance())
            c->debugMessage(QStringLiteral("Outdated software version detected ") + settings::Settings::numberText(*v)
                            + QStringLiteral(".Please update!"));
    } else if (m_dialogOldFirmwareDetected && m_dialogOldFirmwareDetected->isVisible()) {
        m_dialogOldFirmwareDetected->hide();
    }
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
    slide->start(QAbstractAnimation::DeleteWhenStopped);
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
        m_canSetup = new CanSetupController([this] { return getQorSystem(); }, nullptr, this);
    return m_canSetup;
}

void MainController::openCANSetup()
{
    reloadCanDevices();
    if (m_dialogs && m_dialogs->connectivitySetupDialog())
        m_dialogs->connectivitySetupDialog()->showDialog();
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

std::shared_ptr<kovanta::KovantaSystem> MainController::getKV1System()
{
    std::lock_guard lock(m_rootsMutex);
    if (!m_kv1SystemRoot)
        m_kv1SystemRoot = ServiceGantrelApp::isSystemSupported(ProductFamily::KOVANTA)
                              ? kovanta::KovantaSystem::externalSystem()
                              : std::make_shared<kovanta::KovantaSystem>();
    return m_kv1SystemRoot;
}

} // namespace gantrel::core::controllers
