#include "core/controllers/ModuleUpdateWindow.h"

#include "core/controllers/ResultIcons.h"
#include "core/controllers/WindowPoster.h"
#include "core/helpers/Utilities.h"
#include "core/process/FWUpdate/FirmwareImageFile.h"

#include <QStringList>
#include <QThreadPool>

namespace gantrel::core::controllers {

ModuleUpdateWindow::ModuleUpdateWindow(QString errorKeys)
    : m_poster(std::make_shared<WindowPoster>(this)), m_errorKeys(std::move(errorKeys))
{
    m_fileDialog = [](helpers::CustomFileChooser& chooser, QWidget* owner) { return chooser.showOpenDialog(owner); };
    m_runAsync = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
}

ModuleUpdateWindow::~ModuleUpdateWindow()
{
    m_poster->detach();
}

void ModuleUpdateWindow::connectPanels()
{
    m_view.connect(this, {.start = [this] { start(); },
                          .stop = [this] { stop(); },
                          .back = [this] { back(); },
                          .restart = [this] { restart(); },
                          .close = [this] { close(); },
                          .chooseFile = [this] { chooseFile(); }});
    ResultIcons::apply(m_view.successIcon, m_view.failIcon);
}

void ModuleUpdateWindow::prepareView()
{
    if (!m_prepared) {
        m_prepared = true;
        m_view.dropShadows();
        prepareChoices();
    }
    refreshControls();
    resetView();
    m_view.showPanel(m_view.startContainer);
}

void ModuleUpdateWindow::refreshControls()
{
    refreshChoices();
    m_view.refreshStart(moduleChosen() && m_chosenFile.has_value() && !m_readingFile);
}

void ModuleUpdateWindow::setChosenFile(std::optional<QString> file)
{
    m_chosenFile = std::move(file);
    m_view.showChosenFile(m_chosenFile);
    if (m_prepared)
        refreshControls();
}

void ModuleUpdateWindow::start()
{
    const auto file = ModuleUpdatePanels::flashableFile(m_chosenFile);
    if (!file || m_readingFile)
        return;
    Run run = chosenRun();
    if (!run)
        return;
    // The image is read off the UI thread; the run starts when its bytes are back here, with
    // the choices of this click.
    setReadingFile(true);
    ChosenFileRead::start(m_runAsync, m_poster, QString::fromStdString(file->string()),
                          process::FWUpdate::FirmwareImageFile::MAX_SIZE,
                          [this, run = std::move(run)](ChosenFileRead::Result read) { fileRead(std::move(read), run); });
}

void ModuleUpdateWindow::fileRead(ChosenFileRead::Result read, const Run& run)
{
    setReadingFile(false);
    // A window closed while its image was read starts nothing.
    if (!windowShown())
        return;
    if (!read.bytes) {
        ChosenFileRead::showFailure(m_view.panels, getBundle(), read.failure);
        return;
    }
    run(*read.bytes);
}

bool ModuleUpdateWindow::windowShown() const
{
    return viewRoot() && viewRoot()->window()->isVisible();
}

void ModuleUpdateWindow::setReadingFile(bool reading)
{
    m_readingFile = reading;
    ChosenFileRead::showReading(viewRoot(), reading);
    refreshControls();
}

void ModuleUpdateWindow::close()
{
    cancel();
    if (viewRoot() && viewRoot()->window())
        viewRoot()->window()->close();
}

void ModuleUpdateWindow::resetView()
{
    m_view.reset();
}

QWidget* ModuleUpdateWindow::frontPanel() const
{
    return m_view.frontPanel();
}

void ModuleUpdateWindow::showRunEnd(bool announcedSuccess, const std::vector<process::ProcessError>& errors)
{
    if (announcedSuccess && errors.empty())
        m_view.showFinished(true);
    else if (errors.empty())
        m_view.showFailure();
    else
        m_view.showFailure(errorText(getBundle(), m_errorKeys, errors));
}

QString ModuleUpdateWindow::errorText(const helpers::BundlePtr& bundle, const QString& keys,
                                      const std::vector<process::ProcessError>& errors)
{
    const auto localized = [&](const QString& key, const QString& fallback) {
        return helpers::Utilities::getLocalizedString(bundle, keys + key, fallback);
    };
    QStringList lines;
    for (const process::ProcessError& error : errors) {
        const QString level = error.getLevel() == process::ProcessError::ErrorLevel::WARNING
                                  ? localized(QStringLiteral(".warning"), QStringLiteral("Warning"))
                                  : localized(QStringLiteral(".error"), QStringLiteral("Error"));
        const QString message = localized(QStringLiteral(".error.") + error.getGlobalCode(), error.getMessage());
        lines << level + QLatin1Char(' ') + error.getGlobalCode() + QStringLiteral(": ") + message;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace gantrel::core::controllers
