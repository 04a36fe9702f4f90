#include "core/helpers/popups/WaitPopUp.h"

#include "core/helpers/Utilities.h"
#include "core/helpers/popups/PopUp.h"
#include "core/helpers/popups/PopUpHost.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialDialogLayout.h"
#include "core/helpers/ui/MaterialIcon.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace gantrel::core::helpers::popups {

WaitPopUp::~WaitPopUp()
{
    if (m_materialDialog && m_materialDialog->parent() == nullptr)
        m_materialDialog->deleteLater();
}

std::shared_ptr<WaitPopUp> WaitPopUp::show(QWidget* container, const QString& subHeader, const QString& content,
                                           const QString& buttonText, Action action)
{
    return request(container, false, false, subHeader, content, buttonText, std::move(action));
}

std::shared_ptr<WaitPopUp> WaitPopUp::showWaiting(QWidget* container, const QString& subHeader, const QString& content)
{
    return request(container, false, true, subHeader, content, QString(QLatin1String("")), nullptr);
}

std::shared_ptr<WaitPopUp> WaitPopUp::showAndBlockAll(const QString& subHeader, const QString& content,
                                                      const QString& buttonText, Action action)
{
    return request(nullptr, true, false, subHeader, content, buttonText, std::move(action));
}

std::shared_ptr<WaitPopUp> WaitPopUp::request(QPointer<QWidget> container, bool rootStack, bool waitingOnly,
                                              const QString& subHeader, const QString& content,
                                              const QString& buttonText, Action action)
{
    std::shared_ptr<WaitPopUp> popUp(new WaitPopUp);
    popUp->m_waitingOnly = waitingOnly;
    PopUpHost::postToUiThread(
        [popUp, container, rootStack, subHeader, content, buttonText, action = std::move(action)]() mutable {
            QWidget* target = rootStack ? PopUpHost::rootStack() : container.data();
            if (target == nullptr)
                return;
            popUp->build();
            popUp->showView(target, subHeader, content, buttonText, std::move(action));
        });
    return popUp;
}

void WaitPopUp::build()
{
    m_dialog = new QWidget;
    m_dialog->setObjectName(QStringLiteral("dialog"));
    m_dialog->setMinimumWidth(400);
    m_dialog->setMaximumWidth(500);
    auto* layout = new QVBoxLayout(m_dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    m_dialog->setFocusPolicy(Qt::StrongFocus);

    auto* headerBox = new QWidget(m_dialog);
    headerBox->setObjectName(QStringLiteral("headerBox"));
    auto* header = new QHBoxLayout(headerBox);
    m_headerIcon = new ui::MaterialIcon(QStringLiteral("CHECK_CIRCLE"), QColor(QStringLiteral("#ff2233")), 50, headerBox);
    m_headerIcon->setObjectName(QStringLiteral("headerIcon"));
    header->addWidget(m_headerIcon, 0, Qt::AlignCenter);
    layout->addWidget(headerBox);
    // The progress icon replaces the view's own.
    m_headerIcon->setGlyphName(QStringLiteral("UPDATE"));
    m_headerIcon->setFill(QColor(kWaitingColour));

    m_subHeaderLabel = new QLabel(m_dialog);
    m_subHeaderLabel->setObjectName(QStringLiteral("subHeaderLabel"));
    m_subHeaderLabel->setTextFormat(Qt::PlainText);
    m_subHeaderLabel->setWordWrap(true);
    m_subHeaderLabel->setAlignment(Qt::AlignCenter);
    m_subHeaderLabel->setStyleSheet(QStringLiteral("font-size: 15px;"));
    layout->addWidget(m_subHeaderLabel);

    m_contentLabel = new QLabel(m_dialog);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setContentsMargins(5, 25, 0, 0);
    layout->addWidget(m_contentLabel);

    auto* bottom = new QWidget(m_dialog);
    auto* stack = new QStackedLayout(bottom);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_progressIndicator = new QProgressBar(bottom);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setTextVisible(false);
    m_buttonContainer = new QWidget(bottom);
    m_buttonContainer->setObjectName(QStringLiteral("buttonContainer"));
    m_buttonContainer->setFocusPolicy(Qt::StrongFocus);
    auto* buttonLayout = new QHBoxLayout(m_buttonContainer);
    m_button = PopUp::makeSingleButton(m_buttonContainer);
    m_buttonContainer->setFocusProxy(m_button);
    buttonLayout->addWidget(m_button, 0, Qt::AlignCenter);
    stack->addWidget(m_progressIndicator);
    stack->addWidget(m_buttonContainer);
    m_buttonContainer->hide();
    layout->addWidget(bottom);

    m_materialDialog = PopUp::centredDialog(m_dialog);
}

void WaitPopUp::setProgress(double value)
{
    m_progress = value;
    if (!m_progressIndicator)
        return;
    if (value < 0) {
        m_progressIndicator->setRange(0, 0); // indeterminate
    } else {
        m_progressIndicator->setRange(0, 100);
        m_progressIndicator->setValue(static_cast<int>(value * 100));
    }
}

void WaitPopUp::act()
{
    // The action runs at most once, then the pop-up closes.
    if (m_acted)
        return;
    m_acted = true;
    if (m_action)
        m_action();
    if (m_materialDialog)
        m_materialDialog->close();
}

void WaitPopUp::showView(QWidget* container, const QString& subHeader, const QString& content,
                         const QString& buttonText, Action action)
{
    setProgress(-1);
    const QString subHeaderText = PopUp::lookUp(subHeader);
    const QString contentText = PopUp::lookUp(content);
    const QString buttonLabel = PopUp::lookUp(buttonText);
    if (!subHeaderText.isEmpty())
        m_subHeaderLabel->setText(subHeaderText);
    m_materialDialog->setOverlayClose(false);
    m_button->setText(buttonLabel);
    m_materialDialog->setDefaultButton(m_button);
    m_contentLabel->setText(contentText);
    m_action = std::move(action);

    auto self = shared_from_this();
    QObject::connect(m_button, &QPushButton::clicked, m_materialDialog, [self] { self->act(); });
    // Every key is swallowed; Enter (its press, not auto-repeat) acts once the wait has ended.
    m_materialDialog->setKeyFilter([self](QKeyEvent* event) {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->type() == QEvent::KeyPress && !event->isAutoRepeat() && self->m_progress > -1)
            self->act();
        return true;
    });
    QPointer<ui::MaterialDialog> dialog = m_materialDialog;
    QObject::connect(m_materialDialog, &ui::MaterialDialog::closed, m_materialDialog, [dialog] {
        if (dialog) {
            dialog->setKeyFilter({});
            dialog->setParent(nullptr);
            dialog->deleteLater();
        }
    });
    QObject::connect(m_materialDialog, &ui::MaterialDialog::opened, m_materialDialog, [self] {
        if (self->m_dialog && self->m_progress < 0)
            self->m_dialog->setFocus(Qt::OtherFocusReason);
    });

    // The request itself was posted to the UI thread, so the show step runs here, before any
    // later terminateWaiting posted by the caller.
    Utilities::dropShadow({m_button.data()});
    ui::MaterialDialog::removeDialogsOf(container);
    m_materialDialog->setDialogContainer(container);
    m_materialDialog->showDialog();
    if (m_dialog)
        m_dialog->setFocus(Qt::OtherFocusReason);
}

void WaitPopUp::terminateWaiting(bool success, const QString& subHeader, const QString& content)
{
    auto self = shared_from_this();
    if (m_waitingOnly) {
        // Closed on the UI thread, after the show that is queued before it.
        PopUpHost::postToUiThread([self] {
            if (self->m_materialDialog)
                self->m_materialDialog->close();
            self->setProgress(0);
        });
        return;
    }
    const QString subHeaderText = PopUp::lookUp(subHeader);
    const QString contentText = PopUp::lookUp(content);
    PopUpHost::postToUiThread([self, success, subHeaderText, contentText] {
        if (!self->m_materialDialog)
            return; // never built: its container was gone
        if (!subHeaderText.isEmpty())
            self->m_subHeaderLabel->setText(subHeaderText);
        self->m_materialDialog->setDefaultButton(self->m_button);
        self->m_contentLabel->setText(contentText);
        self->m_progressIndicator->hide();
        self->setProgress(0);
        self->m_buttonContainer->show();
        self->m_headerIcon->setGlyphName(success ? QStringLiteral("CHECK_CIRCLE") : QStringLiteral("CANCEL"));
        self->m_headerIcon->setFill(QColor(success ? kSuccessColour : kFailureColour));
        self->m_buttonContainer->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace gantrel::core::helpers::popups
