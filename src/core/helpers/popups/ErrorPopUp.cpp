#include "core/helpers/popups/ErrorPopUp.h"

#include "core/helpers/Utilities.h"
#include "core/helpers/popups/PopUp.h"
#include "core/helpers/popups/PopUpHost.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialDialogLayout.h"
#include "core/helpers/ui/MaterialIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gantrel::core::helpers::popups {

ErrorPopUp::ErrorPopUp()
{
    m_dialog = new QWidget;
    m_dialog->setObjectName(QStringLiteral("dialog"));
    m_dialog->setMinimumWidth(400);
    m_dialog->setMaximumWidth(500);
    auto* layout = new QVBoxLayout(m_dialog);
    layout->setContentsMargins(24, 24, 24, 20);

    auto* headerBox = new QWidget(m_dialog);
    headerBox->setObjectName(QStringLiteral("headerBox"));
    auto* header = new QHBoxLayout(headerBox);
    m_headerIcon = new ui::MaterialIcon(QStringLiteral("CANCEL"), QColor(kErrorColour), 100, headerBox);
    m_headerIcon->setObjectName(QStringLiteral("headerIcon"));
    header->addWidget(m_headerIcon, 0, Qt::AlignCenter);
    layout->addWidget(headerBox);

    m_subHeaderLabel = new QLabel(m_dialog);
    m_subHeaderLabel->setObjectName(QStringLiteral("subHeaderLabel"));
    m_subHeaderLabel->setTextFormat(Qt::PlainText);
    m_subHeaderLabel->setWordWrap(true);
    m_subHeaderLabel->setAlignment(Qt::AlignCenter);
    m_subHeaderLabel->setStyleSheet(QStringLiteral("font-size: 15px;"));
    m_subHeaderLabel->setContentsMargins(10, 10, 0, 0);
    layout->addWidget(m_subHeaderLabel);

    m_contentLabel = new QLabel(m_dialog);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignJustify);
    m_contentLabel->setContentsMargins(5, 25, 0, 0);
    layout->addWidget(m_contentLabel);

    auto* buttonRow = new QWidget(m_dialog);
    auto* row = new QHBoxLayout(buttonRow);
    row->setContentsMargins(0, 25, 0, 0);
    m_button = PopUp::makeSingleButton(buttonRow);
    row->addWidget(m_button, 0, Qt::AlignCenter);
    layout->addWidget(buttonRow);

    m_materialDialog = PopUp::centredDialog(m_dialog);
    setParent(m_materialDialog);
}

ErrorPopUp::~ErrorPopUp() = default;

void ErrorPopUp::showConfirmationView(QWidget* container, const QString& subHeader, const QString& content,
                                      const QString& buttonText, Action action)
{
    const QString subHeaderText = PopUp::lookUp(subHeader);
    const QString contentText = PopUp::lookUp(content);
    const QString buttonLabel = PopUp::lookUp(buttonText);
    if (subHeaderText.isEmpty())
        delete m_subHeaderLabel.data();
    else
        m_subHeaderLabel->setText(subHeaderText);
    m_materialDialog->setOverlayClose(false);
    m_button->setText(buttonLabel);
    m_materialDialog->setDefaultButton(m_button);
    m_materialDialog->setCancelButton(m_button);
    m_contentLabel->setText(contentText);
    connect(m_button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        if (m_acted)
            return;
        m_acted = true;
        m_materialDialog->close();
        if (action)
            action();
    });
    QPointer<ui::MaterialDialog> dialog = m_materialDialog;
    connect(m_materialDialog, &ui::MaterialDialog::closed, m_materialDialog, [dialog] {
        if (dialog) {
            dialog->setParent(nullptr);
            dialog->deleteLater();
        }
    });
    QPointer<QWidget> target(container);
    QPointer<ErrorPopUp> self(this);
    PopUpHost::postToUiThread([self, target] {
        if (!self || !target)
            return;
        Utilities::dropShadow({self->m_button.data()});
        ui::MaterialDialog::removeDialogsOf(target);
        self->m_materialDialog->setDialogContainer(target);
        self->m_materialDialog->showDialog();
    });
}

void ErrorPopUp::show(QWidget* container, const QString& subHeader, const QString& content, const QString& buttonText,
                      Action action)
{
    QPointer<QWidget> target(container);
    PopUpHost::postToUiThread([target, subHeader, content, buttonText, action = std::move(action)]() mutable {
        if (!target)
            return;
        auto* popUp = new ErrorPopUp;
        popUp->showConfirmationView(target, subHeader, content, buttonText, std::move(action));
    });
}

void ErrorPopUp::showAndBlockAll(const QString& subHeader, const QString& content, const QString& buttonText,
                                 Action action)
{
    PopUpHost::postToUiThread([subHeader, content, buttonText, action = std::move(action)]() mutable {
        QWidget* root = PopUpHost::rootStack();
        if (root == nullptr)
            return;
        auto* popUp = new ErrorPopUp;
        popUp->showConfirmationView(root, subHeader, content, buttonText, std::move(action));
    });
}

} // namespace gantrel::core::helpers::popups
