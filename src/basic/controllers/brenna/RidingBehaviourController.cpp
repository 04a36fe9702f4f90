#include "basic/controllers/brenna/RidingBehaviourController.h"

#include "basic/controllers/DoubleSlider.h"
#include "basic/controllers/brenna/MotorPowerCurve.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/brenna/ValueFormatter.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/helpers/ui/BubbleTooltip.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialDialogLayout.h"
#include "core/helpers/ui/MaterialIcon.h"
#include "arvion/torvel/Torvel.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_RidingBehaviourView.h"
#include "assets/views/ui_customizer_help_de.h"
#include "assets/views/ui_customizer_help_en.h"

#include <QButtonGroup>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <condition_variable>
#include <future>

namespace gantrel::basic::controllers {

using core::helpers::Utilities;
using core::helpers::ValueFormatter;
using core::helpers::popups::Confirmation;
using core::helpers::popups::ErrorPopUp;
using core::helpers::riding_behaviour::SupportSetting;
using core::helpers::ui::MaterialDialog;

namespace {

constexpr const char* kModeNames[3] = {"auvel", "merren", "braxo"};
constexpr const char* kQuantityNames[3] = {"MaxPower", "SupportFactor", "RampUp"};
constexpr const char* kPresetNames[3] = {"eco", "default", "performance"};
constexpr double kSliderRange[3][2] = {{60, 300}, {90, 420}, {0, 100}};

std::size_t qi(PresetMatching::Quantity q)
{
    return static_cast<std::size_t>(q);
}

std::mutex& timingsMutex()
{
    static std::mutex m;
    return m;
}

RidingBehaviourController::Timings& timingsSlot()
{
    static RidingBehaviourController::Timings t;
    return t;
}

const char* kPageStyle = R"(
QWidget[styleClass~="white-background"] { background: white; }
QLabel[styleClass="value-label"] { font-weight: bold; border-bottom: 2px solid rgba(0,0,0,0.12); padding-left: 10px; padding-right: 10px; }
QLabel[styleClass="underlined-label"] { text-decoration: underline; }
QLabel[styleClass="easy-heading"] { font-weight: bold; font-size: 16px; }
QLabel[styleClass="chart-axis-extra-label"] { color: #555555; font-size: 12px; }
QLabel[styleClass="dialog-header"] { font-weight: bold; font-size: 15px; }
QSlider::groove:horizontal { height: 2px; background: #999999; }
QSlider[styleClass="auvel-slider"]::handle:horizontal { background: #16D013; width: 10px; height: 30px; margin: -14px 0; }
QSlider[styleClass="merren-slider"]::handle:horizontal { background: #0A06C6; width: 10px; height: 30px; margin: -14px 0; }
QSlider[styleClass="braxo-slider"]::handle:horizontal { background: #D91CAA; width: 10px; height: 30px; margin: -14px 0; }
QWidget#waiting_pane { background: rgba(100,100,100,0.4); }
)";

// The header's and profile bar's glyphs in the Material Icons font (the shared glyph table
// does not list them).
constexpr std::pair<const char*, char16_t> kButtonGlyphs[] = {{"SETTINGS_BACKUP_RESTORE", 0xe8ba},
                                                              {"UPLOAD", 0xe2c6},
                                                              {"VERTICAL_ALIGN_TOP", 0xe25a},
                                                              {"VERTICAL_ALIGN_BOTTOM", 0xe258}};

// A glyph of the icon font as a button icon.
QIcon glyphIcon(const char* name, int size)
{
    QString glyph = core::helpers::IconFont::glyph(QString::fromLatin1(name));
    for (const auto& [known, code] : kButtonGlyphs)
        if (glyph.isEmpty() && QLatin1String(known) == QLatin1String(name))
            glyph = QString(QChar(code));
    if (glyph.isEmpty() || !core::helpers::IconFont::isAvailable())
        return {};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(core::helpers::IconFont::font(size));
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

void printError(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->printError(text);
}

} // namespace

void RidingBehaviourController::setDefaultTimings(Timings timings)
{
    std::lock_guard lock(timingsMutex());
    timingsSlot() = timings;
}

RidingBehaviourController::Timings RidingBehaviourController::defaultTimings()
{
    std::lock_guard lock(timingsMutex());
    return timingsSlot();
}

void RidingBehaviourController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &RidingBehaviourController::buildView);
        return std::make_shared<RidingBehaviourController>();
    });
}

QWidget* RidingBehaviourController::buildView()
{
    return core::ViewLoader::formView<Ui::RidingBehaviourView>();
}

QWidget* RidingBehaviourController::buildHelpView(const QString& language)
{
    if (language == QLatin1String("de"))
        return core::ViewLoader::formView<Ui::customizer_help_de>();
    return core::ViewLoader::formView<Ui::customizer_help_en>();
}

RidingBehaviourController::RidingBehaviourController()
    : m_timings(defaultTimings()), m_loadedProfile(std::make_unique<Profile>(Profile::MODERATE()))
{
}

RidingBehaviourController::~RidingBehaviourController()
{
    // No delivery reaches the page once its members start to go.
    stopObserving();
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_workersMutex);
        workers = std::move(m_workers);
    }
    for (auto& w : workers)
        w.thread.requestStop();
    workers.clear(); // joins
}

double RidingBehaviourController::calculateMotorPowerFromTorque(double torque)
{
    return MotorPowerCurve::calculateMotorPowerFromTorque(torque);
}

QString RidingBehaviourController::siteAddress()
{
    return core::controllers::MainWindowDialogs::siteAddress();
}

QString RidingBehaviourController::helpAddress(const QString& bundleLanguage)
{
    QString base = siteAddress();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString word = bundleLanguage == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en");
    return base + word + HELP_PATH;
}

QString RidingBehaviourController::text(const char* key, const char* fallback) const
{
    return Utilities::getLocalizedString(m_bundle, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

void RidingBehaviourController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    auto click = [this](const char* name, auto slot) {
        if (auto* b = control<QPushButton>(name))
            connect(b, &QPushButton::clicked, this, slot);
    };
    click("btnRefresh", [this] { btnReadClick(); });
    click("btnWrite", [this] { btnWriteClick(); });
    click("btnWriteDefaults", [this] { btnWriteDefaultsClick(); });
    click("newButton", [this] { m_library.newProfile(); });
    click("editButton", [this] { m_library.editProfileName(); });
    click("saveButton", [this] { m_library.saveProfile(); });
    click("deleteButton", [this] { m_library.deleteProfile(); });
    click("cancelButton", [this] { m_library.cancelEdit(); });
    click("exportButton", [this] { m_library.exportProfiles(); });
    click("importButton", [this] { m_library.importProfiles(); });
    click("exportButtonDialog", [this] { m_library.exportXMLProfiles(); });
    click("importButtonDialog", [this] { m_library.importSelectedProfiles(); });
    click("cancelButtonDialog", [this] { m_library.cancelImportExport(); });
    if (auto* link = control<QLabel>("firmwareNotCompatibleLink"))
        connect(link, &QLabel::linkActivated, this, [this] { openVelkoWebsite(); });
    for (std::size_t m = 0; m < 3; ++m)
        for (std::size_t q = 0; q < 3; ++q)
            m_sliders[m][q] = control<DoubleSlider>((QString::fromLatin1(kModeNames[m]) + QStringLiteral("Mode")
                                                     + QLatin1String(kQuantityNames[q]) + QStringLiteral("Slider"))
                                                        .toLatin1()
                                                        .constData());
    for (std::size_t q = 0; q < 3; ++q)
        for (std::size_t p = 0; p < 3; ++p)
            m_presetButtons[q][p] = control<QRadioButton>(
                (QLatin1String(kPresetNames[p]) + QLatin1String(kQuantityNames[q]) + QStringLiteral("But"))
                    .toLatin1()
                    .constData());
    root->setStyleSheet(QString::fromLatin1(kPageStyle));
}

void RidingBehaviourController::onLoad()
{
    if (!m_torvel)
        return;
    observe(m_torvel->getStatus(), [this] { statusChanged(); });
    observe(m_torvel->getRidingBehaviourData(), [this] { ridingBehaviourAnswered(); });
}

void RidingBehaviourController::onLayOut()
{
    if (m_prepared)
        return;
    m_prepared = true;
    prepareView();
    if (m_torvel && m_torvel->getStatus().isBrainUSBConnected())
        showInitialTorvelSettings();
}

void RidingBehaviourController::prepareView()
{
    // Icons first: the shadow boxes take their content's size when they are made.
    const std::pair<const char*, const char*> icons[] = {{"btnWriteDefaults", "SETTINGS_BACKUP_RESTORE"},
                                                         {"btnWrite", "UPLOAD"},
                                                         {"exportButton", "VERTICAL_ALIGN_TOP"},
                                                         {"importButton", "VERTICAL_ALIGN_BOTTOM"}};
    for (const auto& [name, glyph] : icons)
        if (auto* b = control<QPushButton>(name)) {
            b->setIcon(glyphIcon(glyph, 25));
            b->setIconSize(QSize(25, 25));
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 25 + 60);
        }
    QList<QWidget*> shadowed;
    for (const char* name :
         {"powerSupportContainer", "rampUpContainer", "advancedPowerChartContainer", "advancedRampUpChartContainer",
          "profilesComboBox", "editButton", "saveButton", "deleteButton", "newButton", "exportButton", "cancelButton",
          "importButton", "cancelButtonDialog", "importButtonDialog", "exportButtonDialog", "firmwareNotCombatibleBtn",
          "torvelNotConnectedBtn"})
        if (auto* w = control<QWidget>(name))
            shadowed << w;
    Utilities::dropShadow(shadowed);
    setTabTexts();
    if (auto* tabs = control<QTabWidget>("tabPane")) {
        tabs->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 250px; }"));
    }
    if (auto* refresh = control<QPushButton>("btnRefresh")) {
        refresh->setText(core::helpers::IconFont::glyph(QStringLiteral("REFRESH")));
        core::helpers::IconFont::apply(refresh, 25);
    }
    loadInitialProfile();
    m_charts.build();
    prepareTooltips();
    createBinders();
    bindPresets();
    m_library.prepareExchangeDialog(pageDialog(control<QWidget>("eximDialogContentsBox")));
    prepareTRVNotConnectedDialog();
    prepareTRVNotCompatibleDialog();
    loadHelpContent();
    handleConnectionStatus();
    setSliders();
    m_library.loadSavedProfiles();
    handleConnectionStatus();
}

// ---- unit read and write ------------------------------------------------------------------

void RidingBehaviourController::statusChanged()
{
    // Any thread (the device scanner's in the program): never wait here.
    const auto& status = m_torvel->getStatus();
    if (status.isBootloaderUSBConnected())
        return;
    if (status.isBrainUSBConnected() && status.getSoftwareVersion() < kMinSoftwareVersion) {
        startWorker("RB-SystemInfo", [this](std::stop_token stop) {
            std::future<bool> done = m_torvel->readSystemInfoData();
            while (!stop.stop_requested() && done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            }
            if (!stop.stop_requested())
                m_tasks.post([this] { handleConnectionStatus(); });
        });
        return;
    }
    m_tasks.post([this] { handleConnectionStatus(); });
}

void RidingBehaviourController::ridingBehaviourAnswered()
{
    m_tasks.post([this] {
        // The unit's answer after a write confirms it.
        if (m_answeredUpTo < m_writes)
            if (auto console = utility::OutputConsole::instance())
                console->printMessage(QStringLiteral("The values were written to the Torvel"));
        m_answeredUpTo = m_writes;
        showTorvelSettings();
        if (auto* pane = control<QWidget>("waiting_pane"))
            pane->hide();
    });
}

void RidingBehaviourController::btnReadClick()
{
    if (!m_torvel)
        return;
    showWaitingPane(m_timings.waitingPane);
    m_torvel->readRidingBehaviourData();
}

void RidingBehaviourController::btnWriteClick()
{
    bool alert = false;
    if (const auto& settings = m_loadedProfile->getSupportSettings())
        for (const auto& [mode, s] : *settings)
            alert = alert || (s.getMaxPower() > kAlertPower && s.getSupportFactor() < kAlertPower);
    auto write = [this] {
        m_library.saveProfileFromView();
        applySettingsToTorvel(*m_loadedProfile);
    };
    if (!alert) {
        write();
        return;
    }
    Confirmation::show(stack(), text("customizer.popup_attention", "Attention!"),
                       text("customizer.popup_maxpower_alert", ""), text("customizer.continue_button", "Continue"),
                       write, text("customizer.cancel_button", "Cancel"), [] {});
}

void RidingBehaviourController::btnWriteDefaultsClick()
{
    Confirmation::show(
        stack(), text("customizer.confirm_back_to_default_heading", "Confirm!"),
        text("customizer.confirm_back_to_default", "Do you really want to delete your setting and go back to default?"),
        text("customizer.continue_button", "Continue"),
        [this] {
            m_library.select(-1);
            applySettingsToTorvel(Profile::MODERATE());
        },
        text("customizer.cancel_button", "Cancel"), [] {});
}

void RidingBehaviourController::applySettingsToTorvel(const Profile& profile)
{
    if (!m_torvel)
        return;
    try {
        profile.writeToTorvel(*m_torvel, role());
    } catch (const std::exception& e) {
        showError("customizer.write_failed", "The values could not be written to the Torvel.",
                  QString::fromStdString(e.what()));
        return;
    }
    showWaitingPane(m_timings.waitingPane);
    const std::uint64_t write = ++m_writes;
    QTimer::singleShot(m_timings.writeConfirm, this, [this, write] {
        if (m_answeredUpTo < write)
            writeNotConfirmed(write);
    });
    std::shared_ptr<arvion::torvel::Torvel> unit = m_torvel;
    runLater([unit] { unit->readRidingBehaviourData(); }, m_timings.reReadDelay);
}

void RidingBehaviourController::writeNotConfirmed(std::uint64_t)
{
    showError("customizer.write_not_confirmed",
              "The Torvel did not confirm the new values. Please check the connection and read the values again.", {});
}

void RidingBehaviourController::showTorvelSettings()
{
    takeOverUnitValues(true);
}

void RidingBehaviourController::showInitialTorvelSettings()
{
    takeOverUnitValues(false);
}

void RidingBehaviourController::takeOverUnitValues(bool ask)
{
    if (!m_torvel || !Profile::validateRidingBehaviourData(&m_torvel->getRidingBehaviourData()))
        return;
    Profile unit(m_torvel->getRidingBehaviourData(), false);
    Profile* selected = m_library.selectedProfile();
    if (selected && selected->hasEqualvalues(unit)) {
        if (m_loadedProfile->hasEqualvalues(*selected))
            return;
        loadProfile(*selected);
        return;
    }
    for (int i = 0; i < m_library.comboCount(); ++i) {
        if (m_library.comboProfile(i)->hasEqualvalues(unit)) {
            m_library.select(i);
            return;
        }
    }
    if (!selected) {
        takeUnitProfile(std::move(unit));
        return;
    }
    if (!ask) {
        m_library.select(-1);
        takeUnitProfile(std::move(unit));
        return;
    }
    auto held = std::make_shared<Profile>(std::move(unit));
    Confirmation::show(
        stack(), text("customizer.popup_attention", "Attention!"), text("customizer.popup_import_from_torvel", ""),
        text("customizer.continue_button", "Continue"),
        [this, held] {
            m_library.select(-1);
            takeUnitProfile(Profile(*held));
        },
        text("customizer.cancel_button", "Cancel"), [] {});
}

void RidingBehaviourController::takeUnitProfile(Profile unitProfile)
{
    m_loadedProfile = std::make_unique<Profile>(std::move(unitProfile));
    setSliders();
}

void RidingBehaviourController::handleConnectionStatus()
{
    if (!m_torvel)
        return;
    const auto& status = m_torvel->getStatus();
    auto setButtons = [this](bool enabled) {
        for (const char* name : {"btnRefresh", "btnWrite", "btnWriteDefaults"})
            if (auto* b = control<QPushButton>(name))
                b->setEnabled(enabled);
    };
    auto open = [](MaterialDialog* d) {
        if (d && !d->isOpen())
            d->showDialog();
    };
    auto close = [](MaterialDialog* d) {
        if (d && d->isOpen())
            d->close();
    };
    if (status.isBrainUSBConnected() && status.getSoftwareVersion() >= kMinSoftwareVersion) {
        close(m_torvelNotCompatibleDialog);
        close(m_torvelNotConnectedDialog);
        setButtons(true);
    } else if (status.isBootloaderUSBConnected()) {
        return;
    } else if (status.isBrainUSBConnected()) {
        close(m_torvelNotConnectedDialog);
        open(m_torvelNotCompatibleDialog);
        setButtons(false);
    } else {
        close(m_torvelNotCompatibleDialog);
        open(m_torvelNotConnectedDialog);
        setButtons(false);
    }
}

void RidingBehaviourController::showWaitingPane(std::chrono::milliseconds timeout)
{
    auto* pane = control<QWidget>("waiting_pane");
    if (!pane)
        return;
    pane->show();
    pane->raise();
    QPointer<QWidget> guarded(pane);
    QTimer::singleShot(timeout, this, [guarded] {
        if (guarded && guarded->isVisibleTo(guarded->parentWidget()))
            guarded->hide();
    });
}

void RidingBehaviourController::runLater(std::function<void()> action, std::chrono::milliseconds delay)
{
    startWorker("RB-RunLater", [action = std::move(action), delay](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        if (cv.wait_for(lock, stop, delay, [] { return false; }) || stop.stop_requested())
            return;
        lock.unlock();
        action();
    });
}

void RidingBehaviourController::startWorker(std::string name, std::function<void(std::stop_token)> body)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::vector<Worker> finished;
    std::lock_guard lock(m_workersMutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            finished.push_back(std::move(*it));
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    m_workers.push_back(
        Worker{done, utility::WorkerThread(std::move(name), [done, body = std::move(body)](std::stop_token stop) {
                   body(stop);
                   done->store(true);
               })});
    // `finished` joins (at once: their bodies have ended) as it goes.
}

void RidingBehaviourController::openVelkoWebsite()
{
    openAddress(siteAddress());
}

MaterialDialog* RidingBehaviourController::pageDialog(QWidget* content)
{
    auto* stack = this->stack();
    if (!stack || !content)
        return nullptr;
    stack->layout()->removeWidget(content);
    auto* layout = new core::helpers::ui::MaterialDialogLayout;
    layout->clearOwnChildren();
    layout->addChild(content);
    content->show();
    return new MaterialDialog(dialogHost(), layout,
                              m_animationEnabled.load() ? MaterialDialog::Transition::Center
                                                        : MaterialDialog::Transition::None);
}

void RidingBehaviourController::prepareTRVNotConnectedDialog()
{
    m_torvelNotConnectedDialog = pageDialog(control<QWidget>("dialogTorvelNotConnected"));
    if (!m_torvelNotConnectedDialog)
        return;
    if (auto* ok = control<QPushButton>("torvelNotConnectedBtn"))
        connect(ok, &QPushButton::clicked, this, [this] {
            if (m_torvelNotConnectedDialog)
                m_torvelNotConnectedDialog->close();
        });
}

void RidingBehaviourController::prepareTRVNotCompatibleDialog()
{
    auto* content = control<QWidget>("dialogFirmwareNotCombatible");
    if (!stack() || !content)
        return;
    if (auto* link = control<QLabel>("firmwareNotCompatibleLink")) {
        const QString site = siteAddress();
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toHtmlEscaped(), site.toHtmlEscaped()));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    }
    m_torvelNotCompatibleDialog = pageDialog(content);
    if (auto* ok = control<QPushButton>("firmwareNotCombatibleBtn"))
        connect(ok, &QPushButton::clicked, this, [this] {
            if (m_torvelNotCompatibleDialog)
                m_torvelNotCompatibleDialog->close();
        });
}

void RidingBehaviourController::showError(const QString& key, const QString& fallback, const QString& detail)
{
    QString content = Utilities::getLocalizedString(m_bundle, key, fallback);
    if (!detail.isEmpty())
        content += QStringLiteral("\n") + detail;
    printError(QStringLiteral("Customizer: ") + content);
    ErrorPopUp::show(stack(), text("customizer.error_heading", "Error"), content, text("button.ok", "OK"));
}

// ---- sliders and presets --------------------------------------------------------------------

DoubleSlider* RidingBehaviourController::slider(MODE mode, Quantity quantity) const
{
    return m_sliders[index(mode)][qi(quantity)];
}

QRadioButton* RidingBehaviourController::presetButton(Quantity quantity, int preset) const
{
    return m_presetButtons[qi(quantity)][static_cast<std::size_t>(preset)];
}

void RidingBehaviourController::createBinders()
{
    for (std::size_t q = 0; q < 3; ++q)
        for (std::size_t m = 0; m < 3; ++m)
            if (auto* s = m_sliders[m][q].data()) {
                s->setDoubleMinimum(kSliderRange[q][0]);
                s->setDoubleMaximum(kSliderRange[q][1]);
            }
    for (std::size_t m = 0; m < 3; ++m) {
        for (std::size_t q = 0; q < 3; ++q) {
            DoubleSlider* s = m_sliders[m][q];
            if (!s)
                continue;
            const QString suffix = q == qi(Quantity::RAMP_UP) ? QStringLiteral(" %") : QStringLiteral(" WATT");
            auto* label = control<QLabel>((QString::fromLatin1(kModeNames[m]) + QStringLiteral("Mode")
                                           + QLatin1String(kQuantityNames[q]) + QStringLiteral("Label"))
                                              .toLatin1()
                                              .constData());
            auto show = [label, suffix](double v) {
                if (label)
                    label->setText(QString::number(ValueFormatter::roundHalfUp(v)) + suffix);
            };
            show(s->doubleValue());
            connect(s, &DoubleSlider::valueChangedDouble, this, show);
            const MODE mode = SupportSetting::kModes[m];
            const Quantity quantity = PresetMatching::kQuantities[q];
            connect(s, &DoubleSlider::valueChangedDouble, this,
                    [this, mode, quantity] { sliderChanged(mode, quantity); });
        }
    }
    if (auto* box = control<QWidget>("TRVActionBox")) {
        box->installEventFilter(this);
        for (auto* b : box->findChildren<QAbstractButton*>())
            b->installEventFilter(this);
    }
}

void RidingBehaviourController::sliderChanged(MODE mode, Quantity quantity)
{
    auto& settings = m_loadedProfile->getSupportSettings();
    if (!settings)
        return;
    const auto it = settings->find(mode);
    if (it == settings->end())
        return;
    SupportSetting& s = it->second;
    const auto v = static_cast<std::int32_t>(ValueFormatter::roundHalfUp(slider(mode, quantity)->doubleValue()));
    switch (quantity) {
    case Quantity::MAX_POWER:
        s.setMaxPower(v);
        m_charts.updateSupportLines(mode);
        m_charts.generateAndBindQuadricSeries(mode);
        break;
    case Quantity::SUPPORT_FACTOR:
        s.setSupportFactor(v);
        m_charts.updateSupportLines(mode);
        break;
    case Quantity::RAMP_UP:
        s.setRampUp(v);
        m_charts.generateAndBindQuadricSeries(mode);
        break;
    }
    manipulationConsequences();
}

void RidingBehaviourController::setSliders()
{
    const auto& settings = m_loadedProfile->getSupportSettings();
    if (!settings)
        return;
    for (const auto mode : SupportSetting::kModes) {
        const auto it = settings->find(mode);
        if (it == settings->end())
            continue;
        const SupportSetting s = it->second; // the listeners may replace nothing, but keep a copy
        if (auto* sl = slider(mode, Quantity::MAX_POWER))
            sl->setDoubleValue(s.getMaxPower());
        if (auto* sl = slider(mode, Quantity::SUPPORT_FACTOR))
            sl->setDoubleValue(s.getSupportFactor());
        if (auto* sl = slider(mode, Quantity::RAMP_UP))
            sl->setDoubleValue(s.getRampUp());
    }
}

void RidingBehaviourController::manipulationConsequences()
{
    checkPresets();
    m_library.updateSaveButton();
}

void RidingBehaviourController::bindPresets()
{
    for (std::size_t q = 0; q < 3; ++q) {
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        for (std::size_t p = 0; p < 3; ++p)
            if (m_presetButtons[q][p])
                group->addButton(m_presetButtons[q][p], static_cast<int>(p));
        m_presetGroups[q] = group;
        const Quantity quantity = PresetMatching::kQuantities[q];
        connect(group, &QButtonGroup::buttonToggled, this, [this, quantity](QAbstractButton*, bool checked) {
            if (checked)
                applyPreset(quantity);
        });
    }
}

void RidingBehaviourController::applyPreset(Quantity quantity)
{
    std::optional<int> chosen;
    for (int p = 0; p < PresetMatching::kPresetCount && !chosen; ++p)
        if (auto* b = presetButton(quantity, p); b && b->isChecked())
            chosen = p;
    if (!chosen || PresetMatching::matches(*m_loadedProfile, PresetMatching::preset(*chosen), quantity))
        return;
    const auto& values = *PresetMatching::preset(*chosen).getSupportSettings();
    for (const auto mode : SupportSetting::kModes)
        if (auto* s = slider(mode, quantity))
            s->setDoubleValue(PresetMatching::valueOf(values.at(mode), quantity));
}

void RidingBehaviourController::checkPresets()
{
    for (const Quantity quantity : PresetMatching::kQuantities) {
        QButtonGroup* group = m_presetGroups[qi(quantity)];
        if (!group)
            continue;
        const std::optional<int> match = PresetMatching::matchingPreset(*m_loadedProfile, quantity);
        // An exclusive group cannot be emptied from code: open it while the buttons are set.
        group->setExclusive(false);
        for (int p = 0; p < PresetMatching::kPresetCount; ++p)
            if (auto* b = presetButton(quantity, p); b && p != match)
                b->setChecked(false);
        if (match)
            if (auto* b = presetButton(quantity, *match))
                b->setChecked(true);
        group->setExclusive(true);
    }
}

bool RidingBehaviourController::eventFilter(QObject* watched, QEvent* event)
{
    // The read/write box: a click there re-checks an old unit while no dialog says why.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* box = control<QWidget>("TRVActionBox");
        const bool onBox = watched == box
                           && box->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) == nullptr;
        const bool onButton = qobject_cast<QAbstractButton*>(watched) && box
                              && box->isAncestorOf(static_cast<QWidget*>(watched));
        if ((onBox || onButton) && m_torvel && m_torvel->getStatus().getSoftwareVersion() < kMinSoftwareVersion
            && !(m_torvelNotConnectedDialog && m_torvelNotConnectedDialog->isOpen())
            && !(m_torvelNotCompatibleDialog && m_torvelNotCompatibleDialog->isOpen()))
            handleConnectionStatus();
    }
    return BaseController::eventFilter(watched, event);
}

// ---- help and tooltips ------------------------------------------------------------------------

void RidingBehaviourController::prepareTooltips()
{
    const std::pair<const char*, const char*> rows[3] = {
        {"maxPowerTooltip", "customizer.max_power_advanced_hint"},
        {"supportRelationTooltip", "customizer.support_relation_advanced_hint"},
        {"rampUpTooltip", "customizer.ramp_up_advanced_hint"}};
    for (const auto& [name, key] : rows) {
        auto* label = control<QLabel>(name);
        if (!label)
            continue;
        auto* bubble = Utilities::makeBubble(text(key, ""));
        bubble->setParent(label, bubble->windowFlags()); // owned by its label, still a window of its own
        bubble->install(label);
        // The red information mark at the right of the title's cell.
        auto* icon = new core::helpers::ui::MaterialIcon(QStringLiteral("INFO"), QColor(0xda, 0x26, 0x26), 16, label);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setContentsMargins(0, 0, 22, 0);
        icon->move(label->sizeHint().width() - 18, 2);
    }
}

void RidingBehaviourController::setTabTexts()
{
    if (auto* tabs = control<QTabWidget>("tabPane")) {
        tabs->setTabText(0, text("customizer.tab.setting", "EASY"));
        tabs->setTabText(1, text("customizer.tab.advanced", "ADVANCED"));
        tabs->setTabText(2, text("customizer.tab.help", "HELP"));
    }
}

void RidingBehaviourController::onRelabel()
{
    setTabTexts();
    // The help is a view of its own per language: the one shown gives way to the new one's.
    auto* anchor = control<QWidget>("helpWebViewAnchor");
    if (!anchor || !anchor->layout() || anchor->layout()->count() == 0)
        return;
    while (QLayoutItem* item = anchor->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    loadHelpContent();
}

void RidingBehaviourController::loadHelpContent()
{
    const QString language = m_bundle ? m_bundle->language() : QString();
    utility::OutputConsole::debug(language);
    auto* anchor = control<QWidget>("helpWebViewAnchor");
    if (!anchor || !anchor->layout())
        return;
    QWidget* help = buildHelpView(language == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en"));
    anchor->layout()->addWidget(help);
    if (auto* flow = help->findChild<QLabel*>(QStringLiteral("textFlow"))) {
        flow->setMinimumWidth(0);
        connect(flow, &QLabel::linkActivated, this,
                [this] { openAddress(helpAddress(m_bundle ? m_bundle->language() : QString())); });
    }
}

// ---- the working profile ----------------------------------------------------------------------

void RidingBehaviourController::loadInitialProfile()
{
    m_loadedProfile = std::make_unique<Profile>(Profile::MODERATE());
}

void RidingBehaviourController::loadProfile(const Profile& profile)
{
    m_loadedProfile = std::make_unique<Profile>(profile);
    setSliders();
}

QWidget* RidingBehaviourController::stack() const
{
    if (m_viewRoot && m_viewRoot->objectName() == QLatin1String("riding_behaviour_stack"))
        return m_viewRoot;
    return control<QWidget>("riding_behaviour_stack");
}

QWidget* RidingBehaviourController::dialogHost() const
{
    // The page's own dialogs cover the page body: the kit's pop-ups, which clear the root stack
    // of earlier dialogs when they open, leave them in place.
    return control<QWidget>("pageBody");
}

void RidingBehaviourController::prepareXmlChooser(core::helpers::CustomFileChooser& chooser) const
{
    chooser.setTitle(text("customizer.popup_select_file_location", "Select File Location"));
    chooser.getExtensionFilters().append(
        core::helpers::CustomFileChooser::ExtensionFilter(QStringLiteral("XML"), {QStringLiteral("*.xml")}));
}

std::optional<QString> RidingBehaviourController::chooseExportFile(const QString& suggestedName)
{
    core::helpers::CustomFileChooser chooser;
    prepareXmlChooser(chooser);
    return chooser.showSaveDialog(m_primaryStage, suggestedName);
}

QString RidingBehaviourController::unitSerialNumber() const
{
    const auto serial = m_torvel ? m_torvel->getTorvelProductionData().snapshot().torvelSerialNumber : std::nullopt;
    return serial ? QString::number(*serial) : QString();
}

std::optional<QString> RidingBehaviourController::chooseImportFile()
{
    core::helpers::CustomFileChooser chooser;
    prepareXmlChooser(chooser);
    return chooser.showOpenDialog(m_primaryStage);
}

} // namespace gantrel::basic::controllers
