#include "core/controllers/brenna/TorvelUpdateWindow.h"

#include "core/controllers/WindowPoster.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/Confirmation.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>

#include <algorithm>

namespace gantrel::core::controllers {

TorvelUpdateWindow::TorvelUpdateWindow(QString questionKeys)
    : m_poster(std::make_shared<WindowPoster>(this)), m_questionKeys(std::move(questionKeys))
{
    m_fileDialog = [](helpers::CustomFileChooser& chooser, QWidget* owner) { return chooser.showOpenDialog(owner); };
    m_runAsync = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
}

void TorvelUpdateWindow::setChosenFile(std::optional<QString> file)
{
    m_fwLocalFile = std::move(file);
    m_filePathLbl->setText(m_fwLocalFile ? QFileInfo(*m_fwLocalFile).absoluteFilePath() : QString(""));
    updateButtons();
}

void TorvelUpdateWindow::chooseFile()
{
    if (auto file = BinaryFileChoice::choose(getBundle(), m_fileDialog, viewRoot() ? viewRoot()->window() : nullptr))
        setChosenFile(file);
}

void TorvelUpdateWindow::setReadingFile(bool reading)
{
    m_readingFile = reading;
    ChosenFileRead::showReading(viewRoot(), reading);
    updateButtons();
}

QWidget* TorvelUpdateWindow::frameOf(QWidget* button) const
{
    QWidget* parent = button ? button->parentWidget() : nullptr;
    return parent && parent->objectName() == QLatin1String("dropShadowBox") ? parent : button;
}

void TorvelUpdateWindow::hideSuccessHint()
{
    QWidget* frame = frameOf(m_successHintBtn);
    if (auto* row = m_successButtonsBox->layout(); row != nullptr && row->indexOf(frame) >= 0) {
        row->removeWidget(frame);
        frame->hide();
    }
}

void TorvelUpdateWindow::closeWindow()
{
    // A run's own end state arrives later; the window goes now.
    m_redirectClose = false;
    if (QWidget* window = viewRoot() ? viewRoot()->window() : nullptr)
        window->close();
}

void TorvelUpdateWindow::watchWindowClose()
{
    if (QWidget* window = viewRoot() ? viewRoot()->window() : nullptr; window && !m_closeFilterInstalled) {
        window->installEventFilter(this);
        m_closeFilterInstalled = true;
    }
}

bool TorvelUpdateWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && m_redirectClose && viewRoot() && watched == viewRoot()->window()) {
        event->ignore();
        if (mayAskBeforeClosing())
            askBeforeClosing();
        return true;
    }
    if (event->type() == QEvent::Close && viewRoot() && watched == viewRoot()->window()) {
        // The window goes: the updater and the unit keep no listener of it (a progress
        // listener of a run that goes on only posts until the window is deleted).
        dropSubscriptions();
    }
    return BaseController::eventFilter(watched, event);
}

void TorvelUpdateWindow::askBeforeClosing()
{
    const auto text = [this](const QString& key, const char* fallback) {
        return helpers::Utilities::getLocalizedString(getBundle(), key, QString::fromUtf8(fallback));
    };
    QPointer<TorvelUpdateWindow> self(this);
    helpers::popups::Confirmation::show(
        m_stack, text(m_questionKeys + QStringLiteral(".update_in_progress.title"), "Update in Progress"),
        text(m_questionKeys + QStringLiteral(".update_in_progress.body"),
             "The Firmware Update is ongoing.\nAre you sure you want to stop the process?"),
        text(QStringLiteral("button.stop"), "STOP"),
        [self] {
            if (self)
                self->stopAndClose();
        },
        text(QStringLiteral("button.cancel"), "CANCEL"), [] {});
}

void TorvelUpdateWindow::showPane(QWidget* pane)
{
    if (m_stack && pane)
        m_stack->setCurrentWidget(pane);
}

QWidget* TorvelUpdateWindow::frontPane() const
{
    return m_stack ? m_stack->currentWidget() : nullptr;
}

void TorvelUpdateWindow::setBar(QProgressBar* bar, double fraction)
{
    if (bar)
        bar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * bar->maximum() + 0.5));
}

} // namespace gantrel::core::controllers
