#include "core/controllers/ModuleUpdateWindow.h"

#include "core/controllers/ResultIcons.h"
#include "core/controllers/WindowPoster.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/process/FWUpdate/FirmwareImageFile.h"
#include "utility/OutputConsole.h"

#include <QStringList>
#include <QThreadPool>

namespace gantrel::core::controllers {

ModuleUpdateWindow::ModuleUpdateWindow(QString keys)
    : m_poster(std::make_shared<WindowPoster>(this)), m_keys(std::move(keys))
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

void ModuleUpdateWindow::writeAfterCheck(const Target& target, std::function<void()> write)
{
    if (target.present && !target.differs()) {
        write();
        return;
    }
    const helpers::BundlePtr& bundle = getBundle();
    const auto localized = [&](const QString& key, const char* fallback) {
        return helpers::Utilities::getLocalizedString(bundle, m_keys + key, QString::fromUtf8(fallback));
    };
    QString heading;
    QString body;
    if (!target.present) {
        heading = localized(QStringLiteral(".absent.heading"), "MODULE NOT FOUND");
        body = localized(QStringLiteral(".absent.body"),
                         "No %1 is heard on the bike: it sends no heart-beat.\nWrite the %2 firmware all the same?")
                   .arg(target.module, target.chosenType);
    } else {
        heading = localized(QStringLiteral(".other_type.heading"), "OTHER MODULE TYPE");
        body = localized(QStringLiteral(".other_type.body"),
                         "The %1 on the bike reports the type %2, the chosen firmware is for %3.\nWrite it all the same?")
                   .arg(target.module, target.reportedType.value_or(QStringLiteral("NA")), target.chosenType);
    }
    helpers::popups::Confirmation::show(
        m_view.panels, heading, body, localized(QStringLiteral(".write_anyway"), "WRITE ANYWAY"), std::move(write),
        helpers::Utilities::getLocalizedString(bundle, QStringLiteral("button.cancel"), QStringLiteral("CANCEL")), [] {});
}

void ModuleUpdateWindow::showRunEnd(bool announcedSuccess, const std::vector<process::ProcessError>& errors,
                                    const std::set<QString>& ending)
{
    if (announcedSuccess && errors.empty())
        m_view.showFinished(true);
    else if (errors.empty())
        m_view.showFailure();
    else
        m_view.showFailure(errorText(getBundle(), m_keys, errors, ending,
                                     [this](const process::ProcessError& error) { return entryMessage(error); }));
}

QString ModuleUpdateWindow::errorText(const helpers::BundlePtr& bundle, const QString& keys,
                                      const std::vector<process::ProcessError>& errors, const std::set<QString>& ending,
                                      const MessageFor& messageFor)
{
    const auto localized = [&](const QString& key, const QString& fallback) {
        return helpers::Utilities::getLocalizedString(bundle, keys + key, fallback);
    };
    QStringList lines;
    for (const process::ProcessError& error : errors) {
        const bool warning = error.getLevel() == process::ProcessError::ErrorLevel::WARNING
                             && ending.count(error.getGlobalCode()) == 0;
        const QString level = warning ? localized(QStringLiteral(".warning"), QStringLiteral("Warning"))
                                      : localized(QStringLiteral(".error"), QStringLiteral("Error"));
        std::optional<QString> message = messageFor ? messageFor(error) : std::nullopt;
        if (!message)
            message = localized(QStringLiteral(".error.") + error.getGlobalCode(), error.getMessage());
        lines << level + QLatin1Char(' ') + error.getGlobalCode() + QStringLiteral(": ") + *message;
    }
    return lines.join(QLatin1Char('\n'));
}

QString ModuleUpdateWindow::runText(const QString& type, const QString& firmwareType, const QString& file)
{
    return type + QLatin1Char(' ') + firmwareType + QStringLiteral(" from ") + file;
}

QString ModuleUpdateWindow::closingLine(const QString& what, bool succeeded,
                                        const std::vector<process::ProcessError>& errors, const std::set<QString>& ending,
                                        const MessageFor& messageFor, const std::optional<QString>& why)
{
    const QString head = QStringLiteral("Firmware update of ") + what;
    if (succeeded)
        return head + QStringLiteral(": finished successfully");
    QString reason;
    if (why) {
        reason = *why;
    } else {
        std::vector<process::ProcessError> shown;
        for (const process::ProcessError& error : errors)
            if (ending.count(error.getGlobalCode()) != 0)
                shown.push_back(error);
        if (shown.empty())
            shown = errors;
        // The English texts, on one line.
        reason = errorText(nullptr, QStringLiteral("update_closing_line"), shown, ending, messageFor)
                     .replace(QLatin1Char('\n'), QStringLiteral("; "));
        if (reason.isEmpty())
            reason = QStringLiteral("no error was stored");
    }
    return head + QStringLiteral(": failed: ") + reason;
}

void ModuleUpdateWindow::printClosingLine(const QString& what, bool succeeded,
                                          const std::vector<process::ProcessError>& errors,
                                          const std::set<QString>& ending, const MessageFor& messageFor,
                                          const std::optional<QString>& why)
{
    const QString line = closingLine(what, succeeded, errors, ending, messageFor, why);
    if (succeeded)
        utility::OutputConsole::message(line);
    else
        utility::OutputConsole::error(line);
}

} // namespace gantrel::core::controllers
