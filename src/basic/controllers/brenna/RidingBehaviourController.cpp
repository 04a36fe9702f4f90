#include "basic/controllers/brenna/RidingBehaviourController.h"

#include "basic/controllers/DoubleSlider.h"
#include "basic/controllers/brenna/MotorPowerCurve.h"
#include "basic/controllers/brenna/ProfileNames.h"
#include "basic/controllers/brenna/RampUpCurves.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ValueFormatter.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/helpers/riding_behaviour/brenna/CustomizerXMLDataFile.h"
#include "core/helpers/riding_behaviour/brenna/ProfileError.h"
#include "core/helpers/riding_behaviour/XmlFileError.h"
#include "core/helpers/ui/BubbleTooltip.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialDialogLayout.h"
#include "core/helpers/ui/MaterialIcon.h"
#include "core/helpers/validators/ASCIISerialNumberValidator.h"
#include "arvion/torvel/Torvel.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_RidingBehaviourView.h"
#include "assets/views/ui_customizer_help_de.h"
#include "assets/views/ui_customizer_help_en.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <future>

namespace gantrel::basic::controllers {

using core::helpers::Utilities;
using core::helpers::ValueFormatter;
using core::helpers::popups::Confirmation;
using core::helpers::popups::Confirmation;
using core::helpers::popups::ErrorPopUp;
using core::helpers::riding_behaviour::CustomizerXMLDataFile;
using core::helpers::riding_behaviour::ProfileError;
using core::helpers::riding_behaviour::SupportSetting;
using core::helpers::ui::MaterialDialog;

namespace {

constexpr const char* kModeNames[3] = {"auvel", "merren", "braxo"};
constexpr const char* kQuantityNames[3] = {"MaxPower", "SupportFactor", "RampUp"};
constexpr const char* kPresetNames[3] = {"eco", "default", "performance"};
const QColor kModeColours[3] = {QColor(0x16, 0xD0, 0x13), QColor(0x0A, 0x06, 0xC6), QColor(0xD9, 0x1C, 0xAA)};
const QColor kKeyGrey(0x99, 0x99, 0x99);
constexpr double kSliderRange[3][2] = {{60, 300}, {90, 420}, {0, 100}};
constexpr double kPowerChartX = 550.0;
constexpr double kChartY = 330.0;
constexpr int kHandleReach = 14; // px around a handle that grab it

std::size_t qi(PresetMatching::Quantity q) { return static_cast<std::size_t>(q); }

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

QPixmap keyLine(const QColor& colour, int length, double width, bool dashed, bool round)
{
    QPixmap pixmap(length, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, width);
    pen.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
    if (dashed)
        pen.setDashPattern({8.0 / width, 8.0 / width});
    painter.setPen(pen);
    painter.drawLine(QPointF(width, 6), QPointF(length - width, 6));
    return pixmap;
}

QWidget* keyEntry(const QPixmap& line, const QString& caption)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* picture = new QLabel;
    picture->setPixmap(line);
    auto* text = new QLabel(caption);
    text->setProperty("styleClass", QStringLiteral("chart-axis-extra-label"));
    layout->addWidget(picture);
    layout->addWidget(text);
    return box;
}

QCategoryAxis* labelledAxis(double max, double step, double labelUntil, int decimals)
{
    auto* axis = new QCategoryAxis;
    axis->setRange(0.0, max);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setGridLineVisible(false);
    axis->setMinorGridLineVisible(false);
    axis->setLineVisible(true);
    axis->setStartValue(0.0);
    for (double v = 0.0; v <= labelUntil + 1e-9; v += step)
        axis->append(QString::number(v, 'f', decimals), v);
    return axis;
}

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
    click("newButton", [this] { newProfile(); });
    click("editButton", [this] { editProfileName(); });
    click("saveButton", [this] { saveProfile(); });
    click("deleteButton", [this] { deleteProfile(); });
    click("cancelButton", [this] { cancelEdit(); });
    click("exportButton", [this] { exportProfiles(); });
    click("importButton", [this] { importProfiles(); });
    click("exportButtonDialog", [this] { exportXMLProfiles(); });
    click("importButtonDialog", [this] { importSelectedProfiles(); });
    click("cancelButtonDialog", [this] { cancelImportExport(); });
    if (auto* link = control<QLabel>("firmwareNotCompatibleLink"))
        connect(link, &QLabel::linkActivated, this, [this] { openVelkoWebsite(); });
    for (std::size_t m = 0; m < 3; ++m)
        for (std::size_t q = 0; q < 3; ++q)
            m_sliders[m][q] = control<DoubleSlider>(
                (QString::fromLatin1(kModeNames[m]) + QStringLiteral("Mode") + QLatin1String(kQuantityNames[q]) +
                 QStringLiteral("Slider"))
                    .toLatin1()
                    .constData());
    const char* groupNames[3] = {"MaxPower", "SupportFactor", "RampUp"};
    for (std::size_t q = 0; q < 3; ++q)
        for (std::size_t p = 0; p < 3; ++p)
            m_presetButtons[q][p] = control<QRadioButton>(
                (QLatin1String(kPresetNames[p]) + QLatin1String(groupNames[q]) + QStringLiteral("But")).toLatin1().constData());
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
    for (const char* name : {"powerSupportContainer", "rampUpContainer", "advancedPowerChartContainer",
                             "advancedRampUpChartContainer", "profilesComboBox", "editButton", "saveButton",
                             "deleteButton", "newButton", "exportButton", "cancelButton", "importButton",
                             "cancelButtonDialog", "importButtonDialog", "exportButtonDialog",
                             "firmwareNotCombatibleBtn", "torvelNotConnectedBtn"})
        if (auto* w = control<QWidget>(name))
            shadowed << w;
    Utilities::dropShadow(shadowed);
    if (auto* tabs = control<QTabWidget>("tabPane")) {
        tabs->setTabText(0, text("customizer.tab.setting", "EASY"));
        tabs->setTabText(1, text("customizer.tab.advanced", "ADVANCED"));
        tabs->setTabText(2, text("customizer.tab.help", "HELP"));
        tabs->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 250px; }"));
    }
    if (auto* refresh = control<QPushButton>("btnRefresh")) {
        refresh->setText(core::helpers::IconFont::glyph(QStringLiteral("REFRESH")));
        core::helpers::IconFont::apply(refresh, 25);
    }
    m_rampUp.prepareRampUpMap();
    loadInitialProfile();
    drawCharts();
    prepareTootips();
    createBinders();
    bindPresets();
    prepareImportExportDialog();
    prepareTRVNotConnectedDialog();
    prepareTRVNotCompatibleDialog();
    loadHelpContent();
    handleConnectionStatus();
    setSilders();
    loadSavedProfiles();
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
        saveProfileFromView();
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
            if (auto* combo = control<QComboBox>("profilesComboBox"))
                combo->setCurrentIndex(-1);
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
        showError("customizer.write_failed", "The values could not be written to the Torvel.", QString::fromStdString(e.what()));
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

void RidingBehaviourController::showTorvelSettings() { takeOverUnitValues(true); }

void RidingBehaviourController::showInitialTorvelSettings() { takeOverUnitValues(false); }

void RidingBehaviourController::takeOverUnitValues(bool ask)
{
    if (!m_torvel || !Profile::validateRidingBehaviourData(&m_torvel->getRidingBehaviourData()))
        return;
    Profile unit(m_torvel->getRidingBehaviourData(), false);
    auto* combo = control<QComboBox>("profilesComboBox");
    Profile* selected = selectedProfile();
    if (selected && selected->hasEqualvalues(unit)) {
        if (m_loadedProfile->hasEqualvalues(*selected))
            return;
        m_loadedProfile = std::make_unique<Profile>(*selected);
        setSilders();
        return;
    }
    for (int i = 0; i < comboCount(); ++i) {
        if (m_comboProfiles[static_cast<std::size_t>(i)]->hasEqualvalues(unit)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    if (!selected) {
        takeUnitProfile(std::move(unit));
        return;
    }
    if (!ask) {
        combo->setCurrentIndex(-1);
        takeUnitProfile(std::move(unit));
        return;
    }
    auto held = std::make_shared<Profile>(std::move(unit));
    Confirmation::show(stack(), text("customizer.popup_attention", "Attention!"),
                       text("customizer.popup_import_from_torvel", ""), text("customizer.continue_button", "Continue"),
                       [this, held] {
                           if (auto* c = control<QComboBox>("profilesComboBox"))
                               c->setCurrentIndex(-1);
                           takeUnitProfile(Profile(*held));
                       },
                       text("customizer.cancel_button", "Cancel"), [] {});
}

void RidingBehaviourController::takeUnitProfile(Profile unitProfile)
{
    m_loadedProfile = std::make_unique<Profile>(std::move(unitProfile));
    setSilders();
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
    m_workers.push_back(Worker{done, utility::WorkerThread(std::move(name), [done, body = std::move(body)](std::stop_token stop) {
                                   body(stop);
                                   done->store(true);
                               })});
    // `finished` joins (at once: their bodies have ended) as it goes.
}

void RidingBehaviourController::openVelkoWebsite() { openAddress(siteAddress()); }

void RidingBehaviourController::prepareTRVNotConnectedDialog()
{
    auto* stack = this->stack();
    auto* content = control<QWidget>("dialogTorvelNotConnected");
    if (!stack || !content)
        return;
    stack->layout()->removeWidget(content);
    auto* layout = new core::helpers::ui::MaterialDialogLayout;
    layout->clearOwnChildren();
    layout->addChild(content);
    content->show();
    m_torvelNotConnectedDialog = new MaterialDialog(
        dialogHost(), layout, m_animationEnabled.load() ? MaterialDialog::Transition::Center : MaterialDialog::Transition::None);
    if (auto* ok = control<QPushButton>("torvelNotConnectedBtn"))
        connect(ok, &QPushButton::clicked, this, [this] {
            if (m_torvelNotConnectedDialog)
                m_torvelNotConnectedDialog->close();
        });
}

void RidingBehaviourController::prepareTRVNotCompatibleDialog()
{
    auto* stack = this->stack();
    auto* content = control<QWidget>("dialogFirmwareNotCombatible");
    if (!stack || !content)
        return;
    if (auto* link = control<QLabel>("firmwareNotCompatibleLink")) {
        const QString site = siteAddress();
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toHtmlEscaped(), site.toHtmlEscaped()));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    }
    stack->layout()->removeWidget(content);
    auto* layout = new core::helpers::ui::MaterialDialogLayout;
    layout->clearOwnChildren();
    layout->addChild(content);
    content->show();
    m_torvelNotCompatibleDialog = new MaterialDialog(
        dialogHost(), layout, m_animationEnabled.load() ? MaterialDialog::Transition::Center : MaterialDialog::Transition::None);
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
    ErrorPopUp::show(stack(), text("customizer.error_heading", "Error"), content,
                     text("button.ok", "OK"));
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
            auto* label = control<QLabel>((QString::fromLatin1(kModeNames[m]) + QStringLiteral("Mode") +
                                           QLatin1String(kQuantityNames[q]) + QStringLiteral("Label"))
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
            connect(s, &DoubleSlider::valueChangedDouble, this, [this, mode, quantity] { sliderChanged(mode, quantity); });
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
        updateSupportLines(mode);
        generateAndBindQuadricSeries(mode);
        break;
    case Quantity::SUPPORT_FACTOR:
        s.setSupportFactor(v);
        updateSupportLines(mode);
        break;
    case Quantity::RAMP_UP:
        s.setRampUp(v);
        generateAndBindQuadricSeries(mode);
        break;
    }
    manipulationConsequences();
}

void RidingBehaviourController::setSilders()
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

bool RidingBehaviourController::selectedModified() const
{
    const Profile* selected = selectedProfile();
    if (!selected || !selected->getId())
        return false;
    const auto it = m_customProfiles.find(*selected->getId());
    if (it == m_customProfiles.end())
        return false;
    // The hash only decides quickly that something changed; equal hashes still compare values.
    if (it->second.first != m_loadedProfile->hashCode())
        return true;
    return !it->second.second->hasEqualvalues(*m_loadedProfile);
}

void RidingBehaviourController::manipulationConsequences()
{
    checkPresets();
    auto* comboParent = control<QWidget>("profilesComboBoxParent");
    auto* save = control<QPushButton>("saveButton");
    if (!comboParent || !save || comboParent->isHidden())
        return;
    const Profile* selected = selectedProfile();
    if (!selected) {
        save->setEnabled(false);
        return;
    }
    if (!selected->getId() || !m_customProfiles.contains(*selected->getId()))
        return;
    save->setEnabled(selectedModified());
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

// ---- charts -----------------------------------------------------------------------------------

void RidingBehaviourController::drawCharts()
{
    auto build = [this](const char* wrapperName, const char* viewName, double xMax, double xStep, double xLabelUntil,
                        int xDecimals, const QString& xCaption, const QString& solidKey, const QString& dashedKey) {
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setBackgroundRoundness(0);
        chart->setMargins(QMargins(4, 4, 4, 4));
        auto* x = labelledAxis(xMax, xStep, xLabelUntil, xDecimals);
        x->setTitleText(xCaption);
        auto* y = labelledAxis(kChartY, 50.0, 300.0, 0);
        y->setTitleText(text("customizer.max_power_small", "Mechanical Motor Power (Watt)"));
        // Small enough for the longest caption (German) along the 300-pixel chart.
        QFont captionFont = x->titleFont();
        captionFont.setPixelSize(11);
        x->setTitleFont(captionFont);
        y->setTitleFont(captionFont);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        auto* view = new QChartView(chart);
        view->setObjectName(QString::fromLatin1(viewName));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(400, 300);
        view->setMaximumSize(500, 300);
        view->viewport()->installEventFilter(this);
        auto* wrapper = control<QWidget>(wrapperName);
        if (wrapper && wrapper->layout()) {
            auto* keys = new QWidget;
            auto* keyLayout = new QHBoxLayout(keys);
            keyLayout->setContentsMargins(0, 0, 0, 0);
            keyLayout->addStretch();
            keyLayout->addWidget(keyEntry(keyLine(kKeyGrey, 40, 3, false, false), solidKey));
            keyLayout->addWidget(keyEntry(keyLine(kKeyGrey, 40, 3, true, false), dashedKey));
            auto* modes = new QWidget;
            auto* modeLayout = new QHBoxLayout(modes);
            modeLayout->setContentsMargins(0, 0, 0, 0);
            modeLayout->addStretch();
            const QString names[3] = {QStringLiteral("Auvel"), QStringLiteral("Merren"), QStringLiteral("Braxo")};
            for (int m = 0; m < 3; ++m)
                modeLayout->addWidget(keyEntry(keyLine(kModeColours[m], 25, 4, false, true), names[m]));
            modeLayout->addStretch();
            // Captions, chart and legend keep their heights; the wrapper never stretches them apart.
            for (QWidget* part : {static_cast<QWidget*>(keys), static_cast<QWidget*>(view), modes})
                part->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            wrapper->setMaximumWidth(500);
            wrapper->layout()->addWidget(keys);
            wrapper->layout()->addWidget(view);
            wrapper->layout()->addWidget(modes);
        }
        return view;
    };
    m_powerChartView = build("powerChartWrapper", "powerChart", kPowerChartX, 50.0, 400.0, 0,
                             text("customizer.rider_power", "Rider Power (Watt)"),
                             text("customizer.legend.support_relation", "Support Relation"),
                             text("customizer.legend.max_power", "Max Power"));
    m_rampUpChartView = build("rampUpChartWrapper", "rampUpChart", RampUpCurves::kChartEndTime, 0.5, 2.5, 1,
                              text("customizer.time", "Time (s)"), text("customizer.legend.ramp_up", "Ramp-Up"),
                              text("customizer.legend.max_power", "Max Power"));

    auto addLine = [](QChart* chart, QXYSeries* series, const QColor& colour, bool dashed, const QString& name) {
        series->setObjectName(name);
        QPen pen(colour, 3);
        if (dashed) {
            pen.setDashPattern({8.0 / 3.0, 8.0 / 3.0});
            pen.setCapStyle(Qt::FlatCap);
        }
        series->setPen(pen);
        chart->addSeries(series);
        for (QAbstractAxis* axis : chart->axes())
            series->attachAxis(axis);
    };
    QChart* power = m_powerChartView->chart();
    QChart* ramp = m_rampUpChartView->chart();
    for (std::size_t m = 0; m < 3; ++m) {
        const QString mode = QString::fromLatin1(kModeNames[m]);
        m_powerSeries[m] = new QLineSeries(this);
        m_supportFactorSeries[m] = new QLineSeries(this);
        addLine(power, m_powerSeries[m], kModeColours[m], false, mode + QStringLiteral("PowerSeries"));
        addLine(power, m_supportFactorSeries[m], kModeColours[m], true, mode + QStringLiteral("SupportFactorSeries"));
    }
    for (std::size_t m = 0; m < 3; ++m) {
        const QString mode = QString::fromLatin1(kModeNames[m]);
        m_rampUpSeries[m] = new QLineSeries(this);
        m_rampUpComplementSeries[m] = new QLineSeries(this);
        addLine(ramp, m_rampUpSeries[m], kModeColours[m], false, mode + QStringLiteral("RampUpSeries"));
        addLine(ramp, m_rampUpComplementSeries[m], kModeColours[m], true, mode + QStringLiteral("RampUpComplementSeries"));
    }
    // The handles: one point each, above the lines, shown only on the ADVANCED tab.
    auto addHandle = [](QChart* chart, const QColor& colour) {
        auto* handle = new QScatterSeries;
        handle->setMarkerSize(14);
        handle->setColor(colour);
        handle->setBorderColor(Qt::white);
        chart->addSeries(handle);
        for (QAbstractAxis* axis : chart->axes())
            handle->attachAxis(axis);
        handle->setVisible(false);
        return handle;
    };
    for (std::size_t m = 0; m < 3; ++m) {
        m_supportHandles[m] = addHandle(power, kModeColours[m]);
        m_rampUpHandles[m] = addHandle(ramp, kModeColours[m]);
    }
    m_powerChartView->viewport()->setCursor(Qt::ArrowCursor);
    for (const auto mode : SupportSetting::kModes) {
        updateSupportLines(mode);
        generateAndBindQuadricSeries(mode);
    }
    if (auto* tabs = control<QTabWidget>("tabPane"))
        connect(tabs, &QTabWidget::currentChanged, this, [this](int i) { switchChartsTab(i); });
}

void RidingBehaviourController::updateSupportLines(MODE mode)
{
    const std::size_t m = index(mode);
    if (!m_powerSeries[m])
        return;
    auto* mp = slider(mode, Quantity::MAX_POWER);
    auto* sf = slider(mode, Quantity::SUPPORT_FACTOR);
    const QPointF corner(sf ? sf->doubleValue() : 0.0, mp ? mp->doubleValue() : 0.0);
    m_powerSeries[m]->replace(QList<QPointF>{QPointF(0, 0), corner});
    m_supportFactorSeries[m]->replace(QList<QPointF>{corner, QPointF(kPowerChartX, corner.y())});
    m_supportHandles[m]->replace(QList<QPointF>{corner});
}

void RidingBehaviourController::generateAndBindQuadricSeries(MODE mode)
{
    const std::size_t m = index(mode);
    if (!m_rampUpSeries[m])
        return;
    auto* mp = slider(mode, Quantity::MAX_POWER);
    auto* ru = slider(mode, Quantity::RAMP_UP);
    const int p = RampUpCurves::sliderWhole(mp ? mp->doubleValue() : kSliderRange[0][0]);
    const int r = std::clamp(RampUpCurves::sliderWhole(ru ? ru->doubleValue() : 0.0), 0, RampUpTable::kMaxRampUp);
    const auto it = m_rampUp.rampUpTorqueMap().find(r);
    if (it == m_rampUp.rampUpTorqueMap().end())
        return;
    const RampUpCurves::Curve curve = RampUpCurves::rampUpCurve(p, it->second);
    const QPointF end = curve.end();
    m_rampUpEnds[m] = end;
    m_rampUpSeries[m]->replace(QList<QPointF>(curve.points.begin(), curve.points.end()));
    m_rampUpComplementSeries[m]->replace(QList<QPointF>{end, QPointF(RampUpCurves::kChartEndTime, end.y())});
    m_rampUpHandles[m]->replace(QList<QPointF>{end});
}

void RidingBehaviourController::switchChartsTab(int index)
{
    auto* tabs = control<QTabWidget>("tabPane");
    const bool advanced = tabs && tabs->widget(index) == control<QWidget>("advancedTab");
    auto move = [this](const char* wrapperName, const char* easyName, const char* advancedName, bool toAdvanced) {
        auto* wrapper = control<QWidget>(wrapperName);
        auto* from = control<QWidget>(toAdvanced ? easyName : advancedName);
        auto* to = control<QWidget>(toAdvanced ? advancedName : easyName);
        if (!wrapper || !from || !to || wrapper->parentWidget() != from)
            return;
        from->layout()->removeWidget(wrapper);
        to->layout()->addWidget(wrapper);
        wrapper->show();
        // Both containers sit in shadow boxes, which size themselves from their content.
        for (QWidget* changed : {from, to}) {
            changed->layout()->activate();
            changed->updateGeometry();
            if (QWidget* box = changed->parentWidget())
                box->updateGeometry();
        }
    };
    move("powerChartWrapper", "powerChartContainer", "advancedPowerChartContainer", advanced);
    move("rampUpChartWrapper", "rampUpChartContainer", "advancedRampUpChartContainer", advanced);
    for (std::size_t m = 0; m < 3; ++m) {
        if (m_supportHandles[m])
            m_supportHandles[m]->setVisible(advanced);
        if (m_rampUpHandles[m])
            m_rampUpHandles[m]->setVisible(advanced);
    }
    if (!advanced)
        m_dragging.reset();
}

void RidingBehaviourController::dragSupportCorner(MODE mode, QPointF value)
{
    const auto [factor, power] = RampUpCurves::supportCorner(value.x(), value.y());
    if (auto* s = slider(mode, Quantity::SUPPORT_FACTOR))
        s->setDoubleValue(factor);
    if (auto* s = slider(mode, Quantity::MAX_POWER))
        s->setDoubleValue(power);
}

void RidingBehaviourController::dragRampUpEnd(MODE mode, QPointF value)
{
    const std::size_t m = index(mode);
    const RampUpCurves::Preview preview = RampUpCurves::dragPreview(value.x(), value.y());
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(preview.inner.size()) + 2);
    points.append(QPointF(0.0, RampUpCurves::kStartPower));
    points.append(QList<QPointF>(preview.inner.begin(), preview.inner.end()));
    points.append(preview.end);
    m_rampUpEnds[m] = preview.end;
    m_rampUpSeries[m]->replace(points);
    m_rampUpComplementSeries[m]->replace(QList<QPointF>{preview.end, QPointF(RampUpCurves::kChartEndTime, preview.end.y())});
    m_rampUpHandles[m]->replace(QList<QPointF>{preview.end});
}

void RidingBehaviourController::releaseRampUpEnd(MODE mode)
{
    const RampUpTable::Point target = RampUpCurves::releaseTarget(m_rampUpEnds[index(mode)]);
    if (const auto nearest = m_rampUp.getClosestRampUp(target)) {
        if (const auto rampUp = m_rampUp.rampUpAt(*nearest)) {
            if (auto* s = slider(mode, Quantity::MAX_POWER))
                s->setDoubleValue(nearest->y);
            if (auto* s = slider(mode, Quantity::RAMP_UP))
                s->setDoubleValue(*rampUp);
        }
    }
    generateAndBindQuadricSeries(mode);
}

bool RidingBehaviourController::eventFilter(QObject* watched, QEvent* event)
{
    // The read/write box: a click there re-checks an old unit while no dialog says why.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* box = control<QWidget>("TRVActionBox");
        const bool onBox = watched == box && box->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) == nullptr;
        const bool onButton = qobject_cast<QAbstractButton*>(watched) && box && box->isAncestorOf(static_cast<QWidget*>(watched));
        if ((onBox || onButton) && m_torvel && m_torvel->getStatus().getSoftwareVersion() < kMinSoftwareVersion &&
            !(m_torvelNotConnectedDialog && m_torvelNotConnectedDialog->isOpen()) &&
            !(m_torvelNotCompatibleDialog && m_torvelNotCompatibleDialog->isOpen()))
            handleConnectionStatus();
    }
    // The chart handles take mouse events only. Other events also come while a chart view is
    // being destroyed (its children go first), when the view must not be touched.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return BaseController::eventFilter(watched, event);
    QChartView* views[2] = {m_powerChartView, m_rampUpChartView};
    for (int c = 0; c < 2; ++c) {
        if (!views[c] || watched != views[c]->viewport())
            continue;
        QChart* chart = views[c]->chart();
        const auto& handles = c == 0 ? m_supportHandles : m_rampUpHandles;
        auto toValue = [&](QPointF pos) {
            return chart->mapToValue(chart->mapFromScene(views[c]->mapToScene(pos.toPoint())), handles[0]);
        };
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            for (std::size_t m = 0; m < 3; ++m) {
                if (!handles[m] || !handles[m]->isVisible() || handles[m]->count() == 0)
                    continue;
                const QPointF at = views[c]->mapFromScene(chart->mapToScene(chart->mapToPosition(handles[m]->at(0), handles[m])));
                if (QLineF(at, mouse->position()).length() <= kHandleReach) {
                    m_dragging = std::make_pair(c, SupportSetting::kModes[m]);
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseMove && m_dragging && m_dragging->first == c) {
            if (c == 0)
                dragSupportCorner(m_dragging->second, toValue(mouse->position()));
            else
                dragRampUpEnd(m_dragging->second, toValue(mouse->position()));
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragging && m_dragging->first == c) {
            const MODE mode = m_dragging->second;
            m_dragging.reset();
            if (c == 1)
                releaseRampUpEnd(mode);
            return true;
        }
        return false;
    }
    return BaseController::eventFilter(watched, event);
}

// ---- help and tooltips ------------------------------------------------------------------------

void RidingBehaviourController::prepareTootips()
{
    const std::pair<const char*, const char*> rows[3] = {{"maxPowerTooltip", "customizer.max_power_advanced_hint"},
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

void RidingBehaviourController::loadHelpContent()
{
    const QString language = m_bundle ? m_bundle->language() : QString();
    if (auto console = utility::OutputConsole::instance())
        console->printMessage(language);
    auto* anchor = control<QWidget>("helpWebViewAnchor");
    if (!anchor || !anchor->layout())
        return;
    QWidget* help = buildHelpView(language == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en"));
    anchor->layout()->addWidget(help);
    if (auto* flow = help->findChild<QLabel*>(QStringLiteral("textFlow"))) {
        flow->setMinimumWidth(0);
        connect(flow, &QLabel::linkActivated, this, [this] {
            openAddress(helpAddress(m_bundle ? m_bundle->language() : QString()));
        });
    }
}

// ---- stored profiles --------------------------------------------------------------------------

void RidingBehaviourController::loadInitialProfile() { m_loadedProfile = std::make_unique<Profile>(Profile::MODERATE()); }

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

RidingBehaviourController::Profile* RidingBehaviourController::comboProfile(int i) const
{
    return i >= 0 && i < comboCount() ? m_comboProfiles[static_cast<std::size_t>(i)].get() : nullptr;
}

RidingBehaviourController::Profile* RidingBehaviourController::selectedProfile() const
{
    auto* combo = control<QComboBox>("profilesComboBox");
    return combo ? comboProfile(combo->currentIndex()) : nullptr;
}

void RidingBehaviourController::rememberStored(const Profile& profile)
{
    if (!profile.getId())
        return;
    auto copy = std::make_unique<Profile>(profile);
    m_customProfiles[*profile.getId()] = {profile.hashCode(), std::move(copy)};
}

void RidingBehaviourController::insertComboProfile(int at, std::unique_ptr<Profile> profile)
{
    auto* combo = control<QComboBox>("profilesComboBox");
    const QString shown = profile->toString();
    m_fillingCombo = true;
    m_comboProfiles.insert(m_comboProfiles.begin() + at, std::move(profile));
    combo->insertItem(at, shown);
    m_fillingCombo = false;
}

void RidingBehaviourController::loadSavedProfiles()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    if (!combo)
        return;
    m_fillingCombo = true;
    combo->clear();
    m_comboProfiles.clear();
    for (auto& p : Profile::loadSavedProfiles()) {
        rememberStored(p);
        combo->addItem(p.toString());
        m_comboProfiles.push_back(std::make_unique<Profile>(std::move(p)));
    }
    combo->setCurrentIndex(-1);
    m_fillingCombo = false;
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int i) { selectionChanged(i); });
    if (auto* field = control<QLineEdit>("profileTextField"))
        addValidator(field, new core::helpers::validators::ASCIISerialNumberValidator(20));
    showNormalView();
}

void RidingBehaviourController::selectionChanged(int i)
{
    if (m_fillingCombo)
        return;
    auto* field = control<QLineEdit>("profileTextField");
    if (Profile* p = comboProfile(i)) {
        if (field)
            field->setText(p->getName().value_or(QString()));
        m_loadedProfile = std::make_unique<Profile>(*p);
        setSilders();
        manipulationConsequences();
    } else if (field) {
        field->clear();
    }
    updateBarVisibility();
}

void RidingBehaviourController::updateBarVisibility()
{
    const bool editing = !control<QWidget>("profileTextFieldParent")->isHidden();
    const bool selected = selectedProfile() != nullptr;
    control<QWidget>("editButtonParent")->setVisible(!editing && selected);
    control<QWidget>("deleteButtonParent")->setVisible(!editing && selected);
    control<QWidget>("newButtonParent")->setVisible(!editing);
    control<QWidget>("saveButtonParent")->setVisible(selected || editing);
}

void RidingBehaviourController::showNormalView()
{
    auto* bar = control<QWidget>("buttonBar");
    auto* layout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!layout)
        return;
    for (const char* name : {"saveButtonParent", "editButtonParent", "cancelButtonParent", "deleteButtonParent", "newButtonParent"})
        layout->removeWidget(control<QWidget>(name));
    for (const char* name : {"saveButtonParent", "editButtonParent", "deleteButtonParent", "newButtonParent"})
        layout->addWidget(control<QWidget>(name));
    control<QWidget>("cancelButtonParent")->hide();
    control<QWidget>("profileTextFieldParent")->hide();
    control<QWidget>("profilesComboBoxParent")->show();
    const Profile* selected = selectedProfile();
    bool enabled = false;
    if (selected && selected->getId()) {
        const auto it = m_customProfiles.find(*selected->getId());
        enabled = it == m_customProfiles.end() || it->second.first != selected->hashCode() ||
                  !it->second.second->hasEqualvalues(*selected);
    }
    control<QPushButton>("saveButton")->setEnabled(enabled);
    updateBarVisibility();
}

void RidingBehaviourController::showEditView()
{
    auto* bar = control<QWidget>("buttonBar");
    auto* layout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!layout)
        return;
    for (const char* name : {"saveButtonParent", "editButtonParent", "cancelButtonParent", "deleteButtonParent", "newButtonParent"})
        layout->removeWidget(control<QWidget>(name));
    for (const char* name : {"saveButtonParent", "cancelButtonParent", "deleteButtonParent", "newButtonParent"})
        layout->addWidget(control<QWidget>(name));
    control<QWidget>("editButtonParent")->hide();
    control<QWidget>("cancelButtonParent")->show();
    control<QWidget>("profileTextFieldParent")->show();
    control<QWidget>("profilesComboBoxParent")->hide();
    control<QPushButton>("saveButton")->setEnabled(true);
    auto* field = control<QLineEdit>("profileTextField");
    if (m_newProfile)
        field->clear();
    updateBarVisibility();
    field->setFocus();
    field->selectAll();
}

void RidingBehaviourController::newProfile()
{
    m_newProfile = true;
    showEditView();
}

void RidingBehaviourController::editProfileName()
{
    m_newProfile = false;
    showEditView();
}

void RidingBehaviourController::saveProfile()
{
    auto* field = control<QLineEdit>("profileTextField");
    auto* combo = control<QComboBox>("profilesComboBox");
    if (!field || !combo || !validateTextFields({field}))
        return;
    auto p = std::make_unique<Profile>(*m_loadedProfile);
    const Profile* selected = selectedProfile();
    if (!m_newProfile && selected)
        p->setId(selected->getId());
    p->setName(field->text());
    try {
        p->saveToDisk();
    } catch (const std::exception& e) {
        showError("customizer.store_error", "The profile could not be stored.", QString::fromStdString(e.what()));
        return;
    }
    rememberStored(*p);
    const int current = combo->currentIndex();
    if (m_newProfile || current < 0) {
        insertComboProfile(0, std::move(p));
        if (combo->currentIndex() == 0)
            selectionChanged(0);
        else
            combo->setCurrentIndex(0);
    } else {
        const QString shown = p->toString();
        m_comboProfiles[static_cast<std::size_t>(current)] = std::move(p);
        m_fillingCombo = true;
        combo->setItemText(current, shown);
        m_fillingCombo = false;
        selectionChanged(current);
    }
    m_newProfile = false;
    showNormalView();
}

void RidingBehaviourController::cancelEdit()
{
    if (auto* field = control<QLineEdit>("profileTextField")) {
        const Profile* selected = selectedProfile();
        field->setText(selected ? selected->getName().value_or(QString()) : QString());
    }
    m_newProfile = false;
    showNormalView();
    manipulationConsequences();
}

void RidingBehaviourController::deleteProfile()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    Profile* selected = selectedProfile();
    if (!combo || !selected)
        return;
    try {
        selected->deleteFromDisk();
    } catch (const std::exception& e) {
        showError("customizer.store_error", "The profile could not be deleted.", QString::fromStdString(e.what()));
        return;
    }
    if (selected->getId())
        m_customProfiles.erase(*selected->getId());
    const int at = combo->currentIndex();
    combo->setCurrentIndex(-1);
    m_fillingCombo = true;
    combo->removeItem(at);
    m_comboProfiles.erase(m_comboProfiles.begin() + at);
    m_fillingCombo = false;
    showNormalView();
}

void RidingBehaviourController::saveProfileFromView()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    Profile* selected = selectedProfile();
    if (!combo || !selected || selected->hasEqualvalues(*m_loadedProfile))
        return;
    // The stored object changes only once the store has taken the new values.
    auto updated = std::make_unique<Profile>(*selected);
    updated->setId(selected->getId());
    auto& target = *updated->getSupportSettings();
    for (const auto mode : SupportSetting::kModes) {
        const SupportSetting& from = m_loadedProfile->getSupportSettings()->at(mode);
        SupportSetting& to = target.at(mode);
        to.setMaxPower(from.getMaxPower());
        to.setRampUp(from.getRampUp());
        to.setSupportFactor(from.getSupportFactor());
    }
    try {
        updated->saveToDisk();
    } catch (const std::exception& e) {
        showError("customizer.store_error", "The profile could not be stored.", QString::fromStdString(e.what()));
        return;
    }
    rememberStored(*updated);
    m_comboProfiles[static_cast<std::size_t>(combo->currentIndex())] = std::move(updated);
    control<QPushButton>("saveButton")->setEnabled(false);
}

// ---- import and export ------------------------------------------------------------------------

QList<QCheckBox*> RidingBehaviourController::exchangeCheckBoxes() const
{
    auto* tiles = control<QWidget>("eximProfilesContaner");
    return tiles ? tiles->findChildren<QCheckBox*>() : QList<QCheckBox*>{};
}

void RidingBehaviourController::prepareImportExportDialog()
{
    auto* stack = this->stack();
    auto* content = control<QWidget>("eximDialogContentsBox");
    if (!stack || !content)
        return;
    stack->layout()->removeWidget(content);
    auto* layout = new core::helpers::ui::MaterialDialogLayout;
    layout->clearOwnChildren();
    layout->addChild(content);
    content->show();
    m_importExportDialog = new MaterialDialog(
        dialogHost(), layout, m_animationEnabled.load() ? MaterialDialog::Transition::Center : MaterialDialog::Transition::None);
    m_importExportDialog->setOverlayClose(true);
    control<QPushButton>("exportButtonDialog")->setEnabled(false);
    control<QPushButton>("importButtonDialog")->setEnabled(false);
}

namespace {

void clearTiles(QWidget* tiles)
{
    for (QCheckBox* box : tiles->findChildren<QCheckBox*>())
        delete box;
}

} // namespace

void RidingBehaviourController::exportProfiles()
{
    if (m_comboProfiles.empty()) {
        // An empty choice with a button that can never be pressed says nothing: say why.
        Confirmation::show(stack(), text("customizer.popup_attention", "Attention!"),
                           text("customizer.popup_nothing_to_export", "There is no stored profile to export."),
                           text("button.ok", "OK"), nullptr);
        return;
    }
    control<QWidget>("importButtonDialogContainer")->hide();
    control<QWidget>("exportButtonDialogContainer")->show();
    auto* tiles = control<QWidget>("eximProfilesContaner");
    clearTiles(tiles);
    m_profiles2Export.clear();
    control<QLabel>("dialogHeaderLabel")->setText(text("customizer.popup_export_profile", ""));
    auto* grid = static_cast<QGridLayout*>(tiles->layout());
    auto* exportButton = control<QPushButton>("exportButtonDialog");
    exportButton->setEnabled(false);
    int n = 0;
    for (const auto& p : m_comboProfiles) {
        const Profile* profile = p.get();
        auto* box = new QCheckBox(profile->getName().value_or(QString()));
        box->setProperty("styleClass", QStringLiteral("MyCheckBox"));
        box->setMinimumSize(100, 30);
        connect(box, &QCheckBox::toggled, this, [this, profile, exportButton](bool on) {
            std::erase(m_profiles2Export, profile);
            if (on)
                m_profiles2Export.push_back(profile);
            exportButton->setEnabled(!m_profiles2Export.empty());
        });
        box->setChecked(true);
        grid->addWidget(box, n / 3, n % 3);
        ++n;
    }
    m_importExportDialog->showDialog();
}

std::optional<QString> RidingBehaviourController::chooseExportFile(const QString& suggestedName)
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(text("customizer.popup_select_file_location", "Select File Location"));
    chooser.getExtensionFilters().append(core::helpers::CustomFileChooser::ExtensionFilter(QStringLiteral("XML"), {QStringLiteral("*.xml")}));
    if (!suggestedName.isEmpty())
        chooser.setInitialFileName(suggestedName);
    return chooser.showSaveDialog(m_primaryStage);
}

std::optional<QString> RidingBehaviourController::chooseImportFile()
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(text("customizer.popup_select_file_location", "Select File Location"));
    chooser.getExtensionFilters().append(core::helpers::CustomFileChooser::ExtensionFilter(QStringLiteral("XML"), {QStringLiteral("*.xml")}));
    return chooser.showOpenDialog(m_primaryStage);
}

void RidingBehaviourController::exportXMLProfiles()
{
    const QString suggested = m_profiles2Export.size() == 1
                                  ? ProfileNames::suggestedExportFileName(m_profiles2Export.front()->getName().value_or(QString()))
                                  : QString();
    const std::optional<QString> file = chooseExportFile(suggested);
    if (!file)
        return;
    std::vector<Profile> profiles;
    profiles.reserve(m_profiles2Export.size());
    for (const Profile* p : m_profiles2Export)
        profiles.emplace_back(*p);
    try {
        CustomizerXMLDataFile::exportProfileList(profiles, *file);
    } catch (const std::exception& e) {
        // The dialog stays open with its ticks; an earlier file of that name is left as it was.
        showError("customizer.export_error", "The profiles could not be exported.", QString::fromStdString(e.what()));
        return;
    }
    m_importExportDialog->close();
}

void RidingBehaviourController::importProfiles()
{
    const std::optional<QString> file = chooseImportFile();
    if (!file)
        return;
    std::vector<Profile> read = CustomizerXMLDataFile::importProfileList(*file, role());
    control<QWidget>("exportButtonDialogContainer")->hide();
    control<QWidget>("importButtonDialogContainer")->show();
    auto* tiles = control<QWidget>("eximProfilesContaner");
    clearTiles(tiles);
    control<QLabel>("dialogHeaderLabel")->setText(text("customizer.popup_import_profile", ""));
    m_profiles2Import.clear();
    m_importCandidates.clear();
    auto* importButton = control<QPushButton>("importButtonDialog");
    importButton->setEnabled(false);
    auto* grid = static_cast<QGridLayout*>(tiles->layout());
    int n = 0;
    for (auto& p : read) {
        m_importCandidates.push_back(std::make_unique<Profile>(std::move(p)));
        const Profile* profile = m_importCandidates.back().get();
        auto* box = new QCheckBox(profile->getName().value_or(QString()));
        box->setProperty("styleClass", QStringLiteral("MyCheckBox"));
        box->setMinimumSize(100, 30);
        connect(box, &QCheckBox::toggled, this, [this, profile, importButton](bool on) {
            std::erase(m_profiles2Import, profile);
            if (on)
                m_profiles2Import.push_back(profile);
            importButton->setEnabled(!m_profiles2Import.empty());
        });
        box->setChecked(true);
        grid->addWidget(box, n / 3, n % 3);
        ++n;
    }
    m_importExportDialog->showDialog();
}

void RidingBehaviourController::importSelectedProfiles()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    for (const Profile* source : m_profiles2Import) {
        auto p = std::make_unique<Profile>(*source);
        QStringList names;
        for (const auto& e : m_comboProfiles)
            names << e->getName().value_or(QString());
        bool dropped = false;
        for (const auto& e : m_comboProfiles) {
            if (e->getName() != p->getName())
                continue;
            if (e->hasEqualvalues(*p)) {
                dropped = true;
                break;
            }
            p->setName(ProfileNames::findIncrementalName(names, e->getName().value_or(QString())));
        }
        if (dropped)
            continue;
        try {
            p->saveToDisk();
        } catch (const std::exception& e) {
            showError("customizer.store_error", "The profile could not be stored.", QString::fromStdString(e.what()));
            break;
        }
        rememberStored(*p);
        insertComboProfile(0, std::move(p));
        if (combo->currentIndex() == 0)
            selectionChanged(0);
        else
            combo->setCurrentIndex(0);
    }
    m_profiles2Import.clear();
    control<QPushButton>("importButtonDialog")->setEnabled(false);
    m_importExportDialog->close();
}

void RidingBehaviourController::cancelImportExport()
{
    m_importExportDialog->close();
    m_profiles2Import.clear();
    m_profiles2Export.clear();
    control<QPushButton>("importButtonDialog")->setEnabled(false);
    control<QPushButton>("exportButtonDialog")->setEnabled(false);
}

} // namespace gantrel::basic::controllers
