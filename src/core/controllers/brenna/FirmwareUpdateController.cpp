#include "core/controllers/brenna/FirmwareUpdateController.h"

#include "arvion/torvel/Torvel.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/controllers/ProgressBarListener.h"
#include "core/process/FWUpdate/FirmwareImageFile.h"
#include "core/controllers/ReleaseFilter.h"
#include "core/controllers/ResultIcons.h"
#include "core/controllers/ViewBinder.h"
#include "core/controllers/WindowPoster.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_FirmwareUpdateView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>

namespace gantrel::core::controllers {

using process::FWUpdate::FWUpdater;

FirmwareUpdateController::FirmwareUpdateController(QList<ActionPtr> postUpdateActions, std::shared_ptr<FWUpdater> updater)
    : TorvelUpdateWindow(QStringLiteral("online_update"))
    , m_updater(updater ? std::move(updater) : FWUpdater::getInstance())
    , m_permanentPostActions(std::move(postUpdateActions))
{
    m_downloadListener = std::make_shared<ProgressBarListener>(m_poster, [this](double f) { setBar(m_download, f); });
    m_flashListener = std::make_shared<ProgressBarListener>(m_poster, [this](double f) { setBar(m_flashing, f); });
}

FirmwareUpdateController::~FirmwareUpdateController()
{
    stopObserving(); // no delivery reaches the window once its members start to go
    m_poster->detach();
}

QWidget* FirmwareUpdateController::buildView()
{
    return ViewLoader::formView<Ui::FirmwareUpdateView>();
}

void FirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const ViewBinder bind(root, "FirmwareUpdateView");
    bind(m_stack, "fwUpdateStack");
    bind(m_startContainer, "startContainer");
    bind(m_downloadFlashContainer, "downloadFlashContainer");
    bind(m_waitContainer, "waitContainer");
    bind(m_waitBLContainer, "waitBLContainer");
    bind(m_failContainer, "failContainer");
    bind(m_successContainer, "successContainer");
    bind(m_onlineBox, "onlineBox");
    bind(m_manualBox, "manualBox");
    bind(m_downloadBox, "downloadBox");
    bind(m_successButtonsBox, "successButtonsBox");
    bind(m_onlineChbx, "onlineChbx");
    bind(m_manualChbx, "manualChbx");
    bind(m_bootloaderChBox, "bootloaderChBox");
    bind(m_filePathLbl, "filePathLbl");
    bind(m_errorContents, "error_contents");
    bind(m_successHints, "success_hints");
    bind(m_successIcon, "successIcon");
    bind(m_failIcon, "failIcon");
    bind(m_startBtn, "startBtn");
    bind(m_stopBtn, "stopBtn");
    bind(m_closeFailBtn, "closeFailBtn");
    bind(m_restartFailBtn, "restartFailBtn");
    bind(m_closeSuccessBtn, "closeSuccessBtn");
    bind(m_successHintBtn, "successHintBtn");
    bind(m_download, "download");
    bind(m_flashing, "flashing");
    bind(m_progressIndicator, "progressIndicator");
    bind(m_waitBLprogressIndicator, "waitBLprogressIndicator");

    // The two sources form one group; the boxes around them take the clicks.
    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("fwSource"));
    group->addButton(m_onlineChbx);
    group->addButton(m_manualChbx);
    group->setExclusive(true);
    for (QWidget* w : {static_cast<QWidget*>(m_onlineChbx.data()), static_cast<QWidget*>(m_manualChbx.data())})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* box : {m_onlineBox.data(), m_manualBox.data()}) {
        box->setAttribute(Qt::WA_StyledBackground);
        // The inner parts pass their clicks on to the box.
        for (QWidget* child : box->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_onlineBox->installEventFilter(new ReleaseFilter(this, [this] { clickOnlineBox(); }));
    m_manualBox->installEventFilter(new ReleaseFilter(this, [this] { clickManualBox(); }));

    connect(m_startBtn, &QPushButton::clicked, this, [this] { start(); });
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { stop(); });
    connect(m_closeFailBtn, &QPushButton::clicked, this, [this] { close(); });
    connect(m_restartFailBtn, &QPushButton::clicked, this, [this] { restart(); });
    connect(m_closeSuccessBtn, &QPushButton::clicked, this, [this] { close(); });
    connect(m_successHintBtn, &QPushButton::clicked, this, [this] {
        const ActionPtr action = m_onSucessAction;
        closeWindow();
        if (action)
            action->run();
    });

    ResultIcons::apply(m_successIcon, m_failIcon);
}

void FirmwareUpdateController::onLayOut()
{
    prepareView();
    const auto poster = m_poster;
    if (m_torvel)
        observe(m_torvel->getStatus(), [poster, this] { poster->post([this] { updateButtons(); }); });
    if (const auto main = ServiceGantrelApp::getMainController())
        connect(main.get(), &MainController::connectedSystemsChanged, this, [this] { updateButtons(); });
    observe(*m_updater, [poster, updater = m_updater, this] {
        const State state = updater->getState();
        poster->post([this, state] { handleUpdateState(state); });
    });
}

void FirmwareUpdateController::prepareView()
{
    if (m_prepared)
        return;
    m_prepared = true;
    watchWindowClose();
    helpers::Utilities::dropShadow({m_stopBtn.data(), m_startBtn.data(), m_closeFailBtn.data(), m_restartFailBtn.data(),
                                    m_closeSuccessBtn.data(), m_successHintBtn.data()});
    resetView();
    connect(m_stack, &QStackedWidget::currentChanged, this, [this] { refreshSpinners(); });
    connect(m_bootloaderChBox, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked)
            m_manualChbx->setChecked(true);
        m_onlineBox->setEnabled(!ticked);
        updateButtons();
    });
    updateButtons();
    const auto r = role();
    if (r == auth::AuthRoles::BASIC || r == auth::AuthRoles::DEALER)
        m_bootloaderChBox->hide();
    showPane(m_startContainer);
    refreshSpinners();
}

void FirmwareUpdateController::setBoxStyle(QWidget* box, const QString& styleClass)
{
    box->setProperty("styleClass", styleClass);
    box->style()->unpolish(box);
    box->style()->polish(box);
    box->update();
}

void FirmwareUpdateController::clickManualBox()
{
    const bool wasManual = m_manualChbx->isChecked();
    if (!m_fwLocalFile || wasManual)
        chooseFile();
    if (!wasManual) {
        m_manualChbx->setChecked(true);
        setBoxStyle(m_manualBox, QStringLiteral("bordered-box-blue"));
        setBoxStyle(m_onlineBox, QStringLiteral("bordered-box-black"));
    }
    updateButtons();
}

void FirmwareUpdateController::clickOnlineBox()
{
    if (m_onlineChbx->isChecked() || !m_onlineBox->isEnabled())
        return;
    m_onlineChbx->setChecked(true);
    updateButtons();
    setBoxStyle(m_onlineBox, QStringLiteral("bordered-box-blue"));
    setBoxStyle(m_manualBox, QStringLiteral("bordered-box-black"));
}

bool FirmwareUpdateController::unitConnected() const
{
    if (m_torvel && m_torvel->getStatus().isBrainUSBConnected())
        return true;
    const auto main = ServiceGantrelApp::getMainController();
    return main && main->connectedSystems().contains(helpers::ProductFamily::QUORRA);
}

void FirmwareUpdateController::updateButtons()
{
    if (!m_startBtn)
        return;
    const bool connected = unitConnected();
    // A unit left waiting in its bootloader takes a manual update from a file.
    const bool inBootloader = m_torvel && m_torvel->getStatus().isBootloaderUSBConnected();
    const bool online = m_onlineChbx->isChecked();
    const bool manual = m_manualChbx->isChecked();
    const bool file = m_fwLocalFile.has_value();
    const bool bootloader = m_bootloaderChBox->isChecked();
    // Not while the chosen file is being read.
    setStartEnabled(!readingFile()
                    && ((online && connected) || (manual && (connected || inBootloader) && file)
                        || (bootloader && manual && file)));
}

void FirmwareUpdateController::setStartEnabled(bool enabled)
{
    frameOf(m_startBtn)->setEnabled(enabled);
}

void FirmwareUpdateController::resetView()
{
    showPane(m_startContainer);
    setBar(m_download, 0.0);
    setBar(m_flashing, 0.0);
    hideSuccessHint();
}

void FirmwareUpdateController::start()
{
    watchWindowClose();
    m_redirectClose = true;
    const auto updater = m_updater;
    const std::shared_ptr<utility::FirmwareUpdaterNotifier> download = m_downloadListener;
    const std::shared_ptr<utility::FirmwareUpdaterNotifier> flash = m_flashListener;
    if (m_onlineChbx->isChecked()) {
        m_downloadBox->show();
        m_downloadListener->reset();
        m_flashListener->reset();
        // The online start reads the unit's type first: off the UI thread.
        m_runAsync([updater, download, flash] { updater->startOnline(true, download, flash, {}); });
        return;
    }
    if (!m_manualChbx->isChecked() || !m_fwLocalFile || !QFileInfo(*m_fwLocalFile).isFile() || readingFile())
        return;
    m_downloadBox->hide();
    // The file is read off the UI thread; the update starts when its bytes are back here.
    setReadingFile(true);
    const bool bootloader = m_bootloaderChBox->isChecked();
    ChosenFileRead::start(m_runAsync, m_poster, *m_fwLocalFile, process::FWUpdate::FirmwareImageFile::MAX_SIZE,
                          [this, bootloader](ChosenFileRead::Result read) { fileRead(std::move(read), bootloader); });
}

void FirmwareUpdateController::fileRead(ChosenFileRead::Result read, bool bootloader)
{
    setReadingFile(false);
    if (!read.bytes) {
        // Nothing runs, so the close request is no longer redirected.
        m_redirectClose = false;
        ChosenFileRead::showFailure(m_stack, getBundle(), read.failure);
        return;
    }
    m_flashListener->reset();
    const auto updater = m_updater;
    const std::shared_ptr<utility::FirmwareUpdaterNotifier> flash = m_flashListener;
    m_runAsync([updater, flash, bootloader, firmware = std::move(*read.bytes)] {
        updater->startManual(bootloader, true, firmware, flash, {});
    });
}

void FirmwareUpdateController::stop()
{
    m_updater->stop();
}

void FirmwareUpdateController::restart()
{
    m_updater->stop();
    resetView();
}

void FirmwareUpdateController::close()
{
    if (QWidget* window = viewRoot() ? viewRoot()->window() : nullptr)
        window->close();
}

void FirmwareUpdateController::stopAndClose()
{
    m_updater->stop();
    closeWindow();
}

void FirmwareUpdateController::refreshSpinners()
{
    const auto spin = [this](QProgressBar* indicator, QWidget* pane) {
        if (m_stack->currentWidget() == pane) {
            indicator->setRange(0, 0); // runs without a known end
        } else {
            indicator->setRange(0, 1);
            indicator->setValue(0);
        }
    };
    spin(m_progressIndicator, m_waitContainer);
    spin(m_waitBLprogressIndicator, m_waitBLContainer);
}

void FirmwareUpdateController::handleUpdateState(State state)
{
    switch (state) {
    case State::IDLE:
    case State::START:
        showPane(m_startContainer);
        break;
    case State::DOWNLOADING:
    case State::FLASHING:
        showPane(m_downloadFlashContainer);
        break;
    case State::WAITING_BOOTLOADER:
        showPane(m_waitBLContainer);
        break;
    case State::WAITING_REBOOT_AFTER_FLASHING:
    case State::MOTOR_CALIBRATION:
    case State::UPDATING_INTERNALLY:
    case State::DOING_POST_INSTALL_ACTIONS:
        showPane(m_waitContainer);
        break;
    case State::FINISHED_WITH_ERROR: {
        const auto error = m_updater->getError();
        QString text;
        if (error)
            text = helpers::Utilities::getLocalizedString(
                getBundle(), QStringLiteral("online_update.error_desc_") + QString::number(error->getErrorNumber()),
                error->getLocalizedDescription());
        // A server that was never configured is no server that is down: the window names the
        // missing setting instead.
        if (error && error->getRow() == process::FWUpdate::FWUpdateError::E::UPDATE_SERVER_DOWN)
            if (const auto problem = m_updater->webServiceProblem())
                text = *problem;
        // What the transfer was told (the bootloader refused the image, ...) follows the text.
        if (const auto reason = m_updater->flashFailureReason(); reason && !reason->isEmpty())
            text = text.isEmpty() ? *reason : text + QStringLiteral("\n\n") + *reason;
        m_errorContents->setText(text);
        showPane(m_failContainer);
        m_redirectClose = false;
        break;
    }
    case State::FINISHED_SUCCESSFULLY: {
        const ActionPtr action = m_onSucessAction;
        if (action && action->shouldRun()) {
            m_successHints->setText(action->getHint());
            m_successHintBtn->setText(action->getButtonText());
            QWidget* frame = frameOf(m_successHintBtn);
            if (auto* row = m_successButtonsBox->layout(); row != nullptr && row->indexOf(frame) < 0) {
                row->addWidget(frame);
                frame->show();
            }
        } else {
            m_successHints->setText(QString(""));
        }
        showPane(m_successContainer);
        m_redirectClose = false;
        break;
    }
    }
}

} // namespace gantrel::core::controllers
