#include "basic/controllers/kovanta/KovantaLiveDataBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace gantrel::basic::controllers {

namespace {

QLabel* nameLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("styleClass", QStringLiteral("label-padding"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// A value is one token (a number or a constant's name): at least the column's width, wider
// for a long name rather than cut off.
QLabel* valueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(KovantaLiveDataBox::VALUE_WIDTH);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return label;
}

// Only a changed text is set: the label then neither re-lays out nor repaints for an equal one.
void show(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

KovantaLiveDataBox::KovantaLiveDataBox(const QString& frame, const QStringList& rows, bool withFlags,
                                       const QString& flagsCaption)
    : m_frame(frame), m_rowNames(rows)
{
    m_widget = new QWidget;
    m_widget->setObjectName(OBJECT_NAME_PREFIX + frame);
    m_widget->setAttribute(Qt::WA_StyledBackground, true);
    auto* box = new QVBoxLayout(m_widget);
    box->setContentsMargins(25, 25, 25, 25);
    box->setSpacing(0);

    auto* title = new QLabel(frame, m_widget);
    title->setObjectName(QStringLiteral("title"));
    title->setProperty("styleClass", QStringLiteral("velko-green-text subtitle bold bigger-title"));
    title->setTextFormat(Qt::PlainText);
    box->addWidget(title);

    box->addSpacing(10);
    auto* separator = new QFrame(m_widget);
    separator->setFrameShape(QFrame::HLine);
    separator->setProperty("styleClass", QStringLiteral("main_separator"));
    separator->setFixedHeight(4);
    box->addWidget(separator);
    box->addSpacing(15);

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("grid"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    grid->setColumnMinimumWidth(0, VALUE_WIDTH);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    int row = 0;
    for (const QString& name : rows) {
        grid->addWidget(nameLabel(name, m_widget), row, 0);
        QLabel* value = valueLabel(m_widget);
        value->setObjectName(name);
        grid->addWidget(value, row, 1);
        m_values.append(value);
        ++row;
    }
    if (withFlags) {
        // The caption in the name column; the names below it across the box, wrapped between
        // names (a flag's name is longer than the value column is wide).
        grid->addWidget(nameLabel(flagsCaption, m_widget), row, 0, Qt::AlignTop);
        m_flags = new QLabel(m_widget);
        m_flags->setObjectName(QStringLiteral("Flags"));
        m_flags->setTextFormat(Qt::PlainText);
        m_flags->setWordWrap(true);
        m_flags->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_flags->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_flags->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        grid->addWidget(m_flags, row + 1, 0, 1, 2);
    }
    box->addLayout(grid);
    box->addStretch(1);
}

void KovantaLiveDataBox::setValue(qsizetype row, const QString& text)
{
    if (m_widget && row >= 0 && row < m_values.size())
        show(m_values[row], text);
}

void KovantaLiveDataBox::setFlags(const QString& text)
{
    if (m_widget && m_flags)
        show(m_flags, text);
}

void KovantaLiveDataBox::clear()
{
    if (!m_widget)
        return;
    for (QLabel* value : std::as_const(m_values))
        show(value, QString());
    if (m_flags)
        show(m_flags, QString());
}

QString KovantaLiveDataBox::valueText(const QString& row) const
{
    const qsizetype index = m_rowNames.indexOf(row);
    return index < 0 || !m_widget ? QString() : m_values[index]->text();
}

QString KovantaLiveDataBox::flagsText() const
{
    return m_flags && m_widget ? m_flags->text() : QString();
}

} // namespace gantrel::basic::controllers
