#include "support/workbench/UntranslatedTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QWidget>

namespace gantrel::test::workbench {

namespace {

QString normalised(const QString& text)
{
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    plain = plain.simplified().toUpper();
    while (plain.endsWith(QLatin1Char(':')))
        plain.chop(1);
    return plain.trimmed();
}

// A text worth comparing: more than a letter, and holding letters.
bool isWords(const QString& text)
{
    if (text.size() < 2)
        return false;
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

} // namespace

UntranslatedTexts::UntranslatedTexts(const core::helpers::BundlePtr& english, const core::helpers::BundlePtr& other)
{
    if (!english || !other || english == other)
        return;
    // Texts that read the same in the other language are never counted, whichever key they
    // come from ("OK", "Motor", names).
    QSet<QString> sameInBoth;
    for (const QString& key : other->keys())
        sameInBoth.insert(normalised(other->get(key).value_or(QString())));
    for (const QString& key : english->keys()) {
        const QString text = normalised(english->get(key).value_or(QString()));
        const auto there = other->get(key);
        if (!there || !isWords(text) || sameInBoth.contains(text) || normalised(*there) == text)
            continue;
        m_englishKeys.insert(text, key);
    }
}

void UntranslatedTexts::check(const QString& text, const QWidget* where, QStringList& out)
{
    const QString n = normalised(text);
    if (!isWords(n))
        return;
    ++m_compared;
    const auto it = m_englishKeys.constFind(n);
    if (it == m_englishKeys.constEnd())
        return;
    out << QStringLiteral("%1 (%2#%3, %4)")
               .arg(text.simplified(), QString::fromLatin1(where->metaObject()->className()), where->objectName(), *it);
}

QStringList UntranslatedTexts::find(const QWidget* root)
{
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    QList<const QWidget*> widgets{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        widgets << w;
    const auto skipped = [this](const QWidget* w) {
        for (; m_skip && w; w = w->parentWidget())
            if (m_skip(w))
                return true;
        return false;
    };
    for (const QWidget* w : widgets) {
        if (!w->isVisible() || skipped(w))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            check(label->text(), w, out);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            check(button->text(), w, out);
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            check(group->title(), w, out);
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            check(edit->placeholderText(), w, out);
        else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                check(combo->itemText(i), w, out);
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(tabs->tabText(i), w, out);
        } else if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            if (const QAbstractItemModel* model = header->model())
                for (int i = 0; i < header->count(); ++i)
                    if (!header->isSectionHidden(i))
                        check(model->headerData(i, header->orientation()).toString(), w, out);
        }
    }
    return out;
}

} // namespace gantrel::test::workbench
