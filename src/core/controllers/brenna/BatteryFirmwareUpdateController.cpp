#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"

#include "arvion/torvel/Torvel.h"
#include "core/controllers/ProgressBarListener.h"
#include "core/process/brenna/BatteryFWUpdate/BatteryFirmwareArchive.h"
#include "core/controllers/ReleaseFilter.h"
#include "core/controllers/ResultIcons.h"
#include "core/controllers/ViewBinder.h"
#include "core/controllers/WindowPoster.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_BatteryFirmwareUpdateView.h"

#include <QColor>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace gantrel::core::controllers {

using process::BatteryFWUpdate::BatteryFWUpdater;

namespace {

// The charger the 250X pane asks for: the picture the program carries, else a labelled
// placeholder 200 px wide.
QPixmap chargerPicture()
{
    QPixmap picture;
    if (picture.load(QStringLiteral(":/core/assets/images/corvex_charger.png")))
        return picture.scaledToWidth(200, Qt::SmoothTransformation);
    picture = QPixmap(200, 150);
    picture.fill(QColor(0xEC, 0xEF, 0xF1));
    QPainter painter(&picture);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    painter.drawRect(0, 0, 199, 149);
    painter.drawText(QRect(10, 10, 180, 130), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Arvion Corvex"));
    return picture;
}

} // namespace

BatteryFirmwareUpdateController::BatteryFirmwareUpdateController(QList<std::shared_ptr<helpers::Action>> postUpdateActions,
                                                                 std::shared_ptr<BatteryFWUpdater> updater)
    : TorvelUpdateWindow(QStringLiteral("battery_update"))
    , m_updater(updater ? std::move(updater) : BatteryFWUpdater::getInstance())
    , m_postUpdateActions(std::move(postUpdateActions))
{
    m_flashListener = std::make_shared<ProgressBarListener>(m_poster, [this](double f) { setBar(m_flashing, f); });
}

BatteryFirmwareUpdateController::~BatteryFirmwareUpdateController()
{
    stopObserving(); // no delivery reaches the window once its members start to go
    m_poster->detach();
}

QWidget* BatteryFirmwareUpdateController::buildView()
{
    return ViewLoader::formView<Ui::BatteryFirmwareUpdateView>();
}

void BatteryFirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const ViewBinder bind(root, "BatteryFirmwareUpdateView");
    bind(m_stack, "batteryUpdateStack");
    bind(m_startContainer, "startContainer");
    bind(m_bootloaderDetectContainer, "userActionBootloaderDetectContainer");
    bind(m_connectContainer, "userActionConnectContainer");
    bind(m_noDisconnectContainer, "userAction250XNoDisconnectContainer");
    bind(m_flashContainer, "flashContainer");
    bind(m_waitContainer, "waitContainer");
    bind(m_failContainer, "failContainer");
    bind(m_successContainer, "successContainer");
    bind(m_fileRow, "fileRow");
    bind(m_battery250XSpecificContainer, "battery250XSpecificContainer");
    bind(m_successButtonsBox, "successButtonsBox");
    bind(m_filePathLbl, "filePathLbl");
    bind(m_waitingLbl, "waitingLbl");
    bind(m_errorContents, "error_contents");
    bind(m_successIcon, "successIcon");
    bind(m_failIcon, "failIcon");
    bind(m_chargerPicture, "chargerPicture");
    bind(m_startBtn, "startBtn");
    bind(m_closeFailBtn, "closeFailBtn");
    bind(m_restartFailBtn, "restartFailBtn");
    bind(m_closeSuccessBtn, "closeSuccessBtn");
    bind(m_successHintBtn, "successHintBtn");
    bind(m_connectCancelBtn, "userActionConnectCancelBtn");
    bind(m_connectContinueBtn, "userActionConnectContinueBtn");
    bind(m_bootloaderDetectCancelBtn, "userActionBootloaderDetectCancelBtn");
    bind(m_noDisconnectCancelBtn, "userActionNoDisconnectCancelBtn");
    bind(m_noDisconnectContinueBtn, "userActionNoDisconnectContinueBtn");
    bind(m_flashing, "flashing");
    bind(m_progressIndicator, "progressIndicator");

    for (QWidget* child : m_fileRow->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fileRow->installEventFilter(new ReleaseFilter(this, [this] { chooseFile(); }));
    connect(m_startBtn, &QPushButton::clicked, this, [this] { start(); });
    connect(m_closeFailBtn, &QPushButton::clicked, this, [this] { close(); });
    connect(m_restartFailBtn, &QPushButton::clicked, this, [this] { restart(); });
    connect(m_closeSuccessBtn, &QPushButton::clicked, this, [this] { close(); });
    for (QPushButton* b : {m_connectCancelBtn.data(), m_bootloaderDetectCancelBtn.data(), m_noDisconnectCancelBtn.data()})
        connect(b, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_connectContinueBtn, &QPushButton::clicked, this, [this] { userActionConnectContinue(); });
    connect(m_noDisconnectContinueBtn, &QPushButton::clicked, this, [this] { userActionNoDisconnectContinue(); });

    m_chargerPicture->setPixmap(chargerPicture());
    ResultIcons::apply(m_successIcon, m_failIcon);
    if (helpers::IconFont::isAvailable()) {
        for (const char* name : {"bootloaderDetectAttentionIcon", "connectAttentionIcon", "noDisconnectAttentionIcon"})
            if (auto* icon = root->findChild<QLabel*>(QString::fromLatin1(name))) {
                helpers::IconFont::apply(icon, 70, QStringLiteral("color: #bfbbbb;"));
                icon->setText(helpers::IconFont::glyph(QStringLiteral("WARNING")));
            }
    }
}

void BatteryFirmwareUpdateController::onLoad()
{
    const auto poster = m_poster;
    if (m_torvel)
        observe(m_torvel->getStatus(), [poster, this] { poster->post([this] { updateButtons(); }); });
    observe(*m_updater, [poster, updater = m_updater, this] {
        const State state = updater->getState();
        poster->post([this, state] { handleUpdateState(state); });
    });
}

void BatteryFirmwareUpdateController::prepareView()
{
    if (m_prepared)
        return;
    m_prepared = true;
    watchWindowClose();
    helpers::Utilities::dropShadow({m_startBtn.data(), m_closeFailBtn.data(), m_restartFailBtn.data(),
                                    m_closeSuccessBtn.data(), m_successHintBtn.data(), m_connectCancelBtn.data(),
                                    m_connectContinueBtn.data(), m_bootloaderDetectCancelBtn.data(),
                                    m_noDisconnectCancelBtn.data(), m_noDisconnectContinueBtn.data()});
    resetView();
    connect(m_stack, &QStackedWidget::currentChanged, this, [this] { refreshSpinner(); });
    refreshSpinner();
    updateButtons();
    showPane(m_startContainer);
}

void BatteryFirmwareUpdateController::updateButtons()
{
    if (!m_startBtn)
        return;
    const bool connected = m_torvel && m_torvel->getStatus().isBrainUSBConnected();
    // Not while the chosen archive is being read.
    frameOf(m_startBtn)->setEnabled(connected && m_fwLocalFile.has_value() && !readingFile());
}

void BatteryFirmwareUpdateController::resetView()
{
    showPane(m_startContainer);
    setBar(m_flashing, 0.0);
    hideSuccessHint();
}

void BatteryFirmwareUpdateController::start()
{
    if (!m_fwLocalFile || !QFileInfo(*m_fwLocalFile).isFile() || readingFile())
        return;
    // The archive is read off the UI thread; the run starts when its bytes are back here.
    setReadingFile(true);
    using process::BatteryFWUpdate::BatteryFirmwareArchive;
    ChosenFileRead::start(m_runAsync, m_poster, *m_fwLocalFile, BatteryFirmwareArchive::MAX_FILE_SIZE,
                          [this](ChosenFileRead::Result read) { fileRead(std::move(read)); });
}

void BatteryFirmwareUpdateController::fileRead(ChosenFileRead::Result read)
{
    setReadingFile(false);
    if (!read.bytes) {
        ChosenFileRead::showFailure(m_stack, getBundle(), read.failure);
        return;
    }
    watchWindowClose();
    m_redirectClose = true;
    m_flashListener->reset();
    m_updater->start(*read.bytes, m_flashListener);
}

void BatteryFirmwareUpdateController::cancel()
{
    m_updater->cancel();
}

void BatteryFirmwareUpdateController::userActionConnectContinue()
{
    m_updater->confirmBatteryConnected();
}

void BatteryFirmwareUpdateController::userActionNoDisconnectContinue()
{
    m_updater->confirmNoDisconnect();
}

void BatteryFirmwareUpdateController::restart()
{
    resetView();
}

void BatteryFirmwareUpdateController::close()
{
    m_updater->cancel();
    closeWindow();
}

bool BatteryFirmwareUpdateController::mayAskBeforeClosing() const
{
    return m_updater->getState() != State::FLASHING_FIRMWARE;
}

void BatteryFirmwareUpdateController::refreshSpinner()
{
    if (m_stack->currentWidget() == m_waitContainer) {
        m_progressIndicator->setRange(0, 0);
    } else {
        m_progressIndicator->setRange(0, 1);
        m_progressIndicator->setValue(0);
    }
}

QString BatteryFirmwareUpdateController::stateText(State state)
{
    switch (state) {
    case State::DETECTING_BATTERY_TYPE:
        return QStringLiteral("DETECTING BATTERY TYPE");
    case State::FLASHING_FIRMWARE:
        return QStringLiteral("FLASHING FIRMWARE");
    default:
        return QString();
    }
}

void BatteryFirmwareUpdateController::handleUpdateState(State state)
{
    switch (state) {
    case State::IDLE:
    case State::START:
        showPane(m_startContainer);
        break;
    case State::DETECTING_BATTERY_TYPE:
    case State::FLASHING_FIRMWARE:
        // The state's name, in the window's language where a key gives it.
        m_waitingLbl->setText(helpers::Utilities::getLocalizedString(
            getBundle(),
            QStringLiteral("battery_update.state.")
                + stateText(state).toLower().replace(QLatin1Char(' '), QLatin1Char('_')),
            stateText(state)));
        showPane(m_waitContainer);
        break;
    case State::DETECTING_BATTERY_TYPE_VIA_BOOTLOADER:
        showPane(m_bootloaderDetectContainer);
        break;
    case State::USER_ACTION_CONNECT:
        showPane(m_connectContainer);
        break;
    case State::USER_ACTION_NO_DISCONNECT_250X:
        m_battery250XSpecificContainer->show();
        showPane(m_noDisconnectContainer);
        break;
    case State::USER_ACTION_NO_DISCONNECT_250:
        m_battery250XSpecificContainer->hide();
        showPane(m_noDisconnectContainer);
        break;
    case State::SENDING_FIRMWARE:
        showPane(m_flashContainer);
        break;
    case State::FINISHED_WITH_ERROR: {
        const auto error = m_updater->getError();
        QString text;
        if (error)
            text = helpers::Utilities::getLocalizedString(
                getBundle(), QStringLiteral("battery_update.error_desc_") + QString::number(error->getErrorNumber()),
                error->getLocalizedDescription());
        m_errorContents->setText(text);
        showPane(m_failContainer);
        m_redirectClose = false;
        break;
    }
    case State::FINISHED_SUCCESSFULLY:
        showPane(m_successContainer);
        m_redirectClose = false;
        break;
    case State::EXITED_BY_USER:
        m_errorContents->setText(helpers::Utilities::getLocalizedString(
            getBundle(), QStringLiteral("update.exited_by_user"), QStringLiteral("Exited by user")));
        showPane(m_failContainer);
        m_redirectClose = false;
        break;
    }
}

} // namespace gantrel::core::controllers
