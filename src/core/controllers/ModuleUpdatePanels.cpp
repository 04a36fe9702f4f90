#include "core/controllers/ModuleUpdatePanels.h"

#include "core/controllers/ReleaseFilter.h"
#include "core/helpers/Utilities.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

namespace gantrel::core::controllers {

void ModuleUpdatePanels::connect(QObject* context, const Actions& actions)
{
    QObject::connect(startBtn, &QPushButton::clicked, context, actions.start);
    QObject::connect(stopBtn, &QPushButton::clicked, context, actions.stop);
    QObject::connect(backBtn, &QPushButton::clicked, context, actions.back);
    QObject::connect(restartFailBtn, &QPushButton::clicked, context, actions.restart);
    QObject::connect(closeSuccessBtn, &QPushButton::clicked, context, actions.close);
    QObject::connect(closeFailBtn, &QPushButton::clicked, context, actions.close);
    fileRow->installEventFilter(new ReleaseFilter(context, actions.chooseFile));
}

void ModuleUpdatePanels::dropShadows()
{
    helpers::Utilities::dropShadow({stopBtn.data(), startBtn.data(), closeFailBtn.data(), backBtn.data(),
                                    restartFailBtn.data(), closeSuccessBtn.data(), moduleComboStack.data(),
                                    fwTypeComboStack.data()});
}

void ModuleUpdatePanels::refreshStart(bool startable)
{
    startBtn->setEnabled(startable);
    if (startable && !m_startWasEnabled)
        startBtn->setFocus();
    m_startWasEnabled = startable;
}

void ModuleUpdatePanels::showChosenFile(const std::optional<QString>& file)
{
    if (filePathLbl)
        filePathLbl->setText(file ? QFileInfo(*file).absoluteFilePath() : QString(""));
}

std::optional<int> ModuleUpdatePanels::chosenData(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return std::nullopt;
    return combo->currentData().toInt();
}

std::optional<std::filesystem::path> ModuleUpdatePanels::flashableFile(const std::optional<QString>& file)
{
    if (!file)
        return std::nullopt;
    const QFileInfo info(*file);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return std::filesystem::path(info.absoluteFilePath().toStdString());
}

void ModuleUpdatePanels::showPanel(QWidget* panel)
{
    if (panels && panel)
        panels->setCurrentWidget(panel);
}

QWidget* ModuleUpdatePanels::frontPanel() const
{
    return panels ? panels->currentWidget() : nullptr;
}

void ModuleUpdatePanels::setBar(double fraction)
{
    if (flashing)
        flashing->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * flashing->maximum()));
}

void ModuleUpdatePanels::reset()
{
    showPanel(startContainer);
    setBar(0.0);
}

void ModuleUpdatePanels::showWaiting()
{
    showPanel(waitBLContainer);
    stopBtn->setFocus();
}

void ModuleUpdatePanels::showFlashing()
{
    showPanel(flashContainer);
    flashingBox->setFocus();
}

void ModuleUpdatePanels::showFinished(bool withoutErrors)
{
    if (withoutErrors) {
        showPanel(successContainer);
        closeSuccessBtn->setFocus();
    } else {
        showFailure();
    }
}

void ModuleUpdatePanels::showExitedByUser()
{
    errorContents->setText(helpers::Utilities::getLocalizedString(QStringLiteral("update.exited_by_user"),
                                                                  QStringLiteral("Exited by user")));
    showFailure();
}

void ModuleUpdatePanels::showFailure(const QString& why)
{
    errorContents->setText(why);
    showFailure();
}

void ModuleUpdatePanels::showFailure()
{
    showPanel(failContainer);
    closeFailBtn->setFocus();
}

} // namespace gantrel::core::controllers
