#include "core/helpers/popups/PopUp.h"
#include "utility/OutputConsole.h"

#include "core/helpers/Utilities.h"
#include "core/helpers/popups/PopUpHost.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialDialogLayout.h"
#include "core/helpers/ui/MaterialIcon.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace gantrel::core::helpers::popups {

namespace {

QLabel* textLabel(QWidget* parent, const QString& objectName, int pixelSize = 0)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText); // texts may come from devices or servers
    label->setWordWrap(true);
    if (pixelSize > 0)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixelSize));
    return label;
}

QWidget* column(QWidget* parent, const QString& objectName, const QMargins& padding)
{
    auto* w = new QWidget(parent);
    w->setObjectName(objectName);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    return w;
}

} // namespace

QString PopUp::lookUp(const QString& text)
{
    return text.isNull() ? text : Utilities::getLocalizedString(text, text);
}

QPushButton* PopUp::makeSingleButton(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral(" "), parent);
    button->setObjectName(QStringLiteral("button"));
    button->setMinimumSize(120, 50);
    button->setAutoDefault(false);
    return button;
}

ui::MaterialDialog* PopUp::centredDialog(QWidget* body)
{
    // Always the centre transition, whatever the animation setting.
    auto* content = new ui::MaterialDialogLayout;
    content->clearOwnChildren();
    content->setPadding(0);
    content->addChild(body);
    return new ui::MaterialDialog(nullptr, content, ui::MaterialDialog::Transition::Center);
}

PopUp* PopUp::create(const QString& viewName)
{
    if (!PopUpHost::onUiThread()) {
        // Widgets exist on the UI thread only; other threads use Confirmation::show.
        utility::OutputConsole::error(QStringLiteral("Pop-up view requested off the UI thread: ") + viewName);
        return nullptr;
    }
    if (viewName != kDefaultView && viewName != kChargerView) {
        utility::OutputConsole::error(QStringLiteral("Pop-up view not found: ") + viewName);
        return nullptr;
    }
    auto* popUp = new PopUp;
    if (viewName == kDefaultView)
        popUp->buildDefaultView();
    else
        popUp->buildChargerView();
    return popUp;
}

PopUp::~PopUp()
{
    // A pop-up never shown still owns its view.
    if (m_dialog && m_dialog->parentWidget() == nullptr)
        delete m_dialog.data();
}

void PopUp::buildDefaultView()
{
    m_dialog = column(nullptr, QStringLiteral("dialog"), QMargins(24, 24, 24, 20));
    m_dialog->setMinimumWidth(400);
    m_dialog->setMaximumWidth(500);
    m_dialog->setProperty("styleClass", QStringLiteral("white-background primary-text dialog"));
    auto* layout = static_cast<QVBoxLayout*>(m_dialog->layout());

    m_headerBox = new QWidget(m_dialog);
    m_headerBox->setObjectName(QStringLiteral("headerBox"));
    auto* header = new QHBoxLayout(m_headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    m_headerLabel = textLabel(m_headerBox, QStringLiteral("headerLabel"), 20);
    m_headerIcon = new ui::MaterialIcon(QStringLiteral("SYNC"), QColor(QStringLiteral("#bf3131")), 30, m_headerBox);
    m_headerIcon->setObjectName(QStringLiteral("headerIcon"));
    // Without a layout alignment the label gets the height its wrapped lines need.
    m_headerLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    header->addWidget(m_headerLabel, 1);
    header->addWidget(m_headerIcon, 0, Qt::AlignVCenter);
    layout->addWidget(m_headerBox);

    m_subHeaderLabel = textLabel(m_dialog, QStringLiteral("subHeaderLabel"), 15);
    m_subHeaderLabel->setAlignment(Qt::AlignCenter);
    m_subHeaderLabel->setContentsMargins(10, 10, 0, 0);
    layout->addWidget(m_subHeaderLabel);

    auto* contentRow = new QWidget(m_dialog);
    auto* contentLayout = new QHBoxLayout(contentRow);
    contentLayout->setContentsMargins(5, 25, 0, 0);
    m_contentLabel = textLabel(contentRow, QStringLiteral("contentLabel"));
    contentLayout->addWidget(m_contentLabel, 1);
    layout->addWidget(contentRow);

    buildButtonRow(m_dialog);
}

void PopUp::buildChargerView()
{
    m_dialog = column(nullptr, QStringLiteral("dialog"), QMargins(20, 15, 20, 15));
    m_dialog->setMinimumWidth(400);
    m_dialog->setMaximumWidth(500);
    auto* layout = static_cast<QVBoxLayout*>(m_dialog->layout());

    m_headerBox = new QWidget(m_dialog);
    m_headerBox->setObjectName(QStringLiteral("headerBox"));
    auto* header = new QHBoxLayout(m_headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    m_headerIcon = new ui::MaterialIcon(QStringLiteral("WARNING"), QColor(QStringLiteral("#bf3131")), 60, m_headerBox);
    m_headerLabel = textLabel(m_headerBox, QStringLiteral("headerLabel"), 25);
    m_headerLabel->setText(
        Utilities::getLocalizedString(QStringLiteral("charger_popup.heading"), QStringLiteral("IMPORTANT")));
    header->addWidget(m_headerIcon);
    header->addWidget(m_headerLabel, 1);
    layout->addWidget(m_headerBox);

    auto* row = new QWidget(m_dialog);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(5, 0, 0, 10);
    rowLayout->setSpacing(5);
    m_contentLabel = textLabel(row, QStringLiteral("contentLabel"), 14);
    m_contentLabel->setText(Utilities::getLocalizedString(
        QStringLiteral("charger_popup.msg1"),
        QStringLiteral("Please connect your arvion rozedid U. Using the wrong charger may cause irreversible damage "
                       "to your battery")));
    auto* picture = new QLabel(row);
    picture->setObjectName(QStringLiteral("chargerImage"));
    const QPixmap pixmap(QStringLiteral(":/core/assets/images/rozedidu.png"));
    if (!pixmap.isNull())
        picture->setPixmap(pixmap.scaledToWidth(250, Qt::SmoothTransformation));
    else
        picture->setFixedWidth(250);
    rowLayout->addWidget(m_contentLabel, 1);
    rowLayout->addWidget(picture);
    layout->addWidget(row);

    auto* rule = new QWidget(m_dialog);
    rule->setFixedHeight(2);
    rule->setAttribute(Qt::WA_StyledBackground, true);
    rule->setStyleSheet(QStringLiteral("background-color: #001489;"));
    layout->addWidget(rule);
    layout->addSpacing(15);

    auto* second = textLabel(m_dialog, QStringLiteral("contentLabel1"), 14);
    second->setText(Utilities::getLocalizedString(
        QStringLiteral("charger_popup.msg2"),
        QStringLiteral("Please never disconnect usb cable or charger till the update process finishes completely.")));
    layout->addWidget(second);

    buildButtonRow(m_dialog);
}

void PopUp::buildButtonRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 25, 0, 0);
    rowLayout->addStretch(1);
    auto makeButton = [row](const QString& containerName, const QString& buttonName, QPointer<QWidget>& container,
                            QPointer<QPushButton>& button) {
        container = new QWidget(row);
        container->setObjectName(containerName);
        auto* l = new QHBoxLayout(container);
        l->setContentsMargins(0, 0, 0, 0);
        button = new QPushButton(QStringLiteral(" "), container);
        button->setObjectName(buttonName);
        button->setProperty("styleClass", QStringLiteral("myButton"));
        button->setAutoDefault(false);
        l->addWidget(button);
    };
    makeButton(QStringLiteral("leftButtonContainer"), QStringLiteral("leftButton"), m_leftButtonContainer, m_leftButton);
    makeButton(QStringLiteral("rightButtonContainer"), QStringLiteral("rightButton"), m_rightButtonContainer,
               m_rightButton);
    rowLayout->addWidget(m_leftButtonContainer);
    rowLayout->addSpacing(60);
    rowLayout->addWidget(m_rightButtonContainer);
    parent->layout()->addWidget(row);
}

void PopUp::equaliseButtons()
{
    // Both buttons as large as the larger of the two.
    const QSize a = m_leftButton->sizeHint();
    const QSize b = m_rightButton->sizeHint();
    const QSize size(std::max(a.width(), b.width()), std::max(a.height(), b.height()));
    m_leftButton->setMinimumSize(size);
    m_rightButton->setMinimumSize(size);
}

void PopUp::createDialoge(QWidget* container)
{
    // The material dialog holds the view as its only content.
    const bool animate = PopUpHost::animationsOn();
    // The container is given in the show step, after older dialogs have left it.
    Q_UNUSED(container);
    m_materialDialog = new ui::MaterialDialog(
        nullptr, m_dialog, animate ? ui::MaterialDialog::Transition::Center : ui::MaterialDialog::Transition::None);
    setParent(m_materialDialog);
}

void PopUp::wireButtons(Action rightAction, Action leftAction)
{
    m_rightButtonContainer->setVisible(static_cast<bool>(rightAction));
    m_leftButtonContainer->setVisible(static_cast<bool>(leftAction));
    m_leftButtonContainer->setProperty("shown", static_cast<bool>(leftAction));
    m_rightButtonContainer->setProperty("shown", static_cast<bool>(rightAction));
    auto wire = [this](QPushButton* button, Action action) {
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
            if (m_acted)
                return;
            m_acted = true;
            m_materialDialog->close(); // the action runs as soon as closing has started
            if (action)
                action();
        });
    };
    wire(m_leftButton, std::move(leftAction));
    wire(m_rightButton, std::move(rightAction));
    m_materialDialog->setDefaultButton(m_rightButton);
    m_materialDialog->setCancelButton(m_leftButton);
    QPointer<ui::MaterialDialog> dialog = m_materialDialog;
    connect(m_materialDialog, &ui::MaterialDialog::closed, m_materialDialog, [dialog] {
        if (dialog) {
            dialog->hide();
            dialog->setParent(nullptr);
            dialog->deleteLater();
        }
    });
}

void PopUp::showConfirmationView(QWidget* container, const QString& header, const QString& subHeader,
                                 const QString& content, const QString& rightText, Action rightAction,
                                 const QString& leftText, Action leftAction)
{
    if (!m_dialog)
        return;
    createDialoge(container);
    const QString headerText = lookUp(header);
    const QString subHeaderText = lookUp(subHeader);
    const QString contentText = lookUp(content);
    const QString rightButtonText = lookUp(rightText);
    const QString leftButtonText = lookUp(leftText);

    if (subHeaderText.isEmpty()) {
        delete m_subHeaderLabel.data();
    } else {
        m_subHeaderLabel->setText(subHeaderText); // blanks stay
    }
    m_materialDialog->setOverlayClose(false);
    m_leftButton->setText(leftButtonText);
    m_rightButton->setText(rightButtonText);
    m_headerLabel->setText(headerText);
    m_contentLabel->setText(contentText);
    m_headerIcon->setGlyphName(QStringLiteral("WARNING"));
    m_headerIcon->setFill(QColor(kWarningColour));
    if (headerText.isNull() || QString(headerText).remove(u' ').isEmpty()) // only blanks count here
        delete m_headerBox.data();
    equaliseButtons();
    wireButtons(std::move(rightAction), std::move(leftAction));
    postShowStep(container);
}

void PopUp::showConfirmationView(QWidget* container, const QString& rightText, Action rightAction,
                                 const QString& leftText, Action leftAction)
{
    if (!m_dialog)
        return;
    const QString rightButtonText = lookUp(rightText);
    const QString leftButtonText = lookUp(leftText);
    createDialoge(container);
    m_materialDialog->setOverlayClose(false);
    m_leftButton->setText(leftButtonText);
    m_rightButton->setText(rightButtonText);
    equaliseButtons();
    wireButtons(std::move(rightAction), std::move(leftAction));
    postShowStep(container);
}

void PopUp::postShowStep(QWidget* container)
{
    QPointer<QWidget> target(container);
    QPointer<PopUp> self(this);
    PopUpHost::postToUiThread([self, target] {
        if (!self || !target || !self->m_materialDialog)
            return;
        Utilities::dropShadow({self->m_rightButton.data(), self->m_leftButton.data()});
        ui::MaterialDialog::removeDialogsOf(target);
        self->m_materialDialog->setDialogContainer(target);
        self->m_materialDialog->showDialog();
    });
}

void PopUp::close()
{
    QPointer<PopUp> self(this);
    PopUpHost::postToUiThread([self] {
        if (self && self->m_materialDialog)
            self->m_materialDialog->close();
    });
}

} // namespace gantrel::core::helpers::popups
