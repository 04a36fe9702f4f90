#include "core/helpers/ui/MaterialDialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <atomic>

namespace gantrel::core::helpers::ui {

namespace {
std::atomic<int> g_transitionMs{MaterialDialog::Timings{}.transitionMs};
}

void MaterialDialog::setDefaultTimings(Timings timings)
{
    g_transitionMs = timings.transitionMs;
}

MaterialDialog::Timings MaterialDialog::defaultTimings()
{
    return Timings{g_transitionMs.load()};
}

MaterialDialog::MaterialDialog(QWidget* container, QWidget* content, Transition transition)
    : QWidget(nullptr), m_card(new QWidget(this)), m_transition(transition), m_timings(defaultTimings())
{
    setObjectName(QStringLiteral("materialDialogOverlay"));
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    m_card->setObjectName(QStringLiteral("materialDialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    // A white card whatever the window's style sheet gives the widgets below it.
    m_card->setStyleSheet(QStringLiteral(
        "QWidget#materialDialogCard { background: white; border-radius: 2px; }"
        "QWidget#materialDialogCard QWidget { background: transparent; }"
        "QWidget#materialDialogCard QPushButton { background: #f5f5f5; color: #212121; border: 1px solid #c8c8c8;"
        " border-radius: 2px;"
        " padding: 6px 18px; }"
        "QWidget#materialDialogCard QPushButton:pressed { background: #e0e0e0; }"
        // Input controls keep a white face, and a combo box's list (a window of its own that
        // takes the card's rules) is not drawn transparent on black.
        "QWidget#materialDialogCard QComboBox, QWidget#materialDialogCard QLineEdit { background: white;"
        " color: #212121; border: 1px solid #c8c8c8; border-radius: 2px; padding: 2px 6px; }"
        "QWidget#materialDialogCard QAbstractItemView { background: white; }"));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(0, 0, 0, 0);
    hide();
    setDialogContainer(container);
    setContent(content);
}

MaterialDialog::~MaterialDialog() = default;

void MaterialDialog::setDialogContainer(QWidget* container)
{
    if (m_container)
        m_container->removeEventFilter(this);
    m_container = container;
    if (container != nullptr) {
        setParent(container);
        hide();
        container->installEventFilter(this);
    }
}

void MaterialDialog::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    auto* layout = static_cast<QVBoxLayout*>(m_card->layout());
    if (m_content) {
        layout->removeWidget(m_content);
        m_content->setParent(nullptr);
    }
    m_content = content;
    if (content != nullptr) {
        layout->addWidget(content);
        content->show();
    }
}

void MaterialDialog::showDialog()
{
    if (!m_container || m_state == State::Opening || m_state == State::Open)
        return;
    setGeometry(m_container->rect());
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    m_state = State::Opening;
    if (m_transition == Transition::None || m_timings.transitionMs <= 0) {
        placeCard(1.0);
        m_state = State::Open;
        emit opened();
        return;
    }
    delete m_animation;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(m_timings.transitionMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { placeCard(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_state == State::Opening) {
            m_state = State::Open;
            emit opened();
        }
    });
    placeCard(0.0);
    m_animation->start();
}

void MaterialDialog::close()
{
    if (m_state == State::Closing || m_state == State::Closed || m_state == State::Hidden)
        return;
    m_state = State::Closing;
    if (m_transition == Transition::None || m_timings.transitionMs <= 0) {
        finishClose();
        return;
    }
    delete m_animation;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(m_timings.transitionMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { placeCard(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { finishClose(); });
    m_animation->start();
}

void MaterialDialog::finishClose()
{
    m_state = State::Closed;
    hide();
    emit closed();
}

void MaterialDialog::removeDialogsOf(QWidget* container)
{
    if (container == nullptr)
        return;
    for (QObject* child : container->children()) {
        auto* dialog = qobject_cast<MaterialDialog*>(child);
        if (dialog == nullptr || dialog->metaObject() != &MaterialDialog::staticMetaObject)
            continue;
        // Gone at once: no transition and no closed notice.
        QObject::disconnect(dialog, &MaterialDialog::closed, nullptr, nullptr);
        dialog->m_state = State::Closed;
        dialog->hide();
        dialog->setParent(nullptr);
        dialog->deleteLater();
    }
}

void MaterialDialog::placeCard(double scale)
{
    m_scale = scale;
    const QSize full = m_card->sizeHint().expandedTo(m_card->minimumSizeHint()).boundedTo(size());
    const QSize now(qMax(1, int(full.width() * scale)), qMax(1, int(full.height() * scale)));
    m_card->setGeometry(QRect(QPoint((width() - now.width()) / 2, (height() - now.height()) / 2), now));
    update();
}

bool MaterialDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_container.data() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(m_container->rect());
        placeCard(m_scale);
    }
    return QWidget::eventFilter(watched, event);
}

bool MaterialDialog::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && isVisible())
        placeCard(m_scale);
    return QWidget::event(event);
}

void MaterialDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.3 * 255 * m_scale)));
}

void MaterialDialog::mousePressEvent(QMouseEvent* event)
{
    // The overlay takes every click; it closes the dialog only when asked to.
    event->accept();
    if (m_overlayClose && !m_card->geometry().contains(event->position().toPoint()))
        close();
}

bool MaterialDialog::filterKey(QKeyEvent* event)
{
    return m_keyFilter && m_keyFilter(event);
}

void MaterialDialog::keyPressEvent(QKeyEvent* event)
{
    if (filterKey(event)) {
        event->accept();
        return;
    }
    event->accept(); // keys never reach the window below
    if (event->isAutoRepeat() || m_state != State::Open)
        return;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_defaultButton && m_defaultButton->isVisible())
        m_defaultButton->click();
    else if (key == Qt::Key_Escape && m_cancelButton && m_cancelButton->isVisible())
        m_cancelButton->click();
}

void MaterialDialog::keyReleaseEvent(QKeyEvent* event)
{
    filterKey(event);
    event->accept();
}

} // namespace gantrel::core::helpers::ui
