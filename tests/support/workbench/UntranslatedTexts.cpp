#include "support/workbench/UntranslatedTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>

namespace gantrel::test::workbench {

namespace {

QString plainOf(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString normalised(const QString& text)
{
    QString plain = plainOf(text).simplified().toUpper();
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

// The words of a text: runs of two or more ASCII letters, lower case; a word joined by hyphens
// is one ("Range-Extender-Ladezustand" lends German neither "range" nor "extender").
QSet<QString> wordsOf(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+(?:-[A-Za-z]+)*"));
    QSet<QString> words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        if (const QString w = it.next().captured(); w.size() >= 2)
            words.insert(w.toLower());
    return words;
}

// A word of the text as shown that names an enumeration constant or a code: capitals with
// digits or '_' ("GLIMRA_HUB", "KV1"). A word of capitals alone ("ACTIVE") is still read as a
// word: a program that shows a constant's name shows English.
bool isEnumerationName(const QString& token)
{
    static const QRegularExpression name(QStringLiteral("^[A-Z0-9_]*[0-9_][A-Z0-9_]*$"));
    return name.match(token).hasMatch();
}

// The rows of an item view read: enough for each kind of row a table shows.
constexpr int kCellRows = 200;

} // namespace

const QSet<QString>& UntranslatedTexts::allowedAsTheyAre()
{
    static const QSet<QString> names{
        // switch states and answers that read the same
        QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("OK"),
        // the maker, the program and its families and units
        QStringLiteral("VELKO"), QStringLiteral("GANTREL"), QStringLiteral("QUORRA"), QStringLiteral("BRENNA"),
        QStringLiteral("KOVANTA"), QStringLiteral("TORVEL"),
        // bus, file and value short forms
        QStringLiteral("CAN"), QStringLiteral("USB"), QStringLiteral("TCP"), QStringLiteral("IOT"),
        QStringLiteral("PDF"), QStringLiteral("CSV"), QStringLiteral("JSON"), QStringLiteral("XML"),
        QStringLiteral("SOC"), QStringLiteral("SOH"), QStringLiteral("KM"), QStringLiteral("NM"), QStringLiteral("NA"),
        QStringLiteral("ID"), QStringLiteral("HW"), QStringLiteral("FW"), QStringLiteral("SN"), QStringLiteral("BLE"),
        QStringLiteral("ANT"), QStringLiteral("DTC"), QStringLiteral("PCB"), QStringLiteral("OEM"), QStringLiteral("EOL"),
        QStringLiteral("RTC"), QStringLiteral("XAB"), QStringLiteral("ARM"), QStringLiteral("CM"), QStringLiteral("BB"),
        // words German writes as English does
        QStringLiteral("MOTOR"), QStringLiteral("STATUS"), QStringLiteral("DISPLAY"), QStringLiteral("VERSION"),
        QStringLiteral("START"), QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("MIN"),
        QStringLiteral("MAX"), QStringLiteral("ONLINE"), QStringLiteral("OPTIONAL"), QStringLiteral("ECO"),
        QStringLiteral("WATCHDOG"), QStringLiteral("NORMAL"), QStringLiteral("CELSIUS"), QStringLiteral("FAHRENHEIT"),
        QStringLiteral("GMBH"), QStringLiteral("MOBILITY"),
        // the languages by their own names, as the language chooser lists them
        QStringLiteral("DEUTSCH"), QStringLiteral("ENGLISH"),
        // the support modes' names and the products' names
        QStringLiteral("AUVEL"), QStringLiteral("MERREN"), QStringLiteral("BRAXO"), QStringLiteral("ARVION"),
        QStringLiteral("FERROW"), QStringLiteral("PALVIN"), QStringLiteral("VESSA"), QStringLiteral("GLIMRA"),
        QStringLiteral("HARTH"), QStringLiteral("HUB"),
        // units and short forms German writes alike
        QStringLiteral("MM"), QStringLiteral("MA"), QStringLiteral("TEMP"), QStringLiteral("UPDATE")};
    return names;
}

void UntranslatedTexts::watchViewTexts(const QStringList& uiFiles)
{
    // A view made for one language ("..._de.ui") is that language's as a whole.
    static const QRegularExpression oneLanguage(QStringLiteral("_[a-z]{2}\\.ui$"));
    for (const QString& path : uiFiles) {
        if (oneLanguage.match(path).hasMatch())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QStringList widgets; // names of the open widget elements
        QString property;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto name = xml.name();
                if (name == QLatin1String("widget"))
                    widgets << xml.attributes().value(QLatin1String("name")).toString();
                else if (name == QLatin1String("property") || name == QLatin1String("attribute"))
                    property = xml.attributes().value(QLatin1String("name")).toString();
                else if (name == QLatin1String("string") && !widgets.isEmpty()
                         && (property == QLatin1String("text") || property == QLatin1String("title")
                             || property == QLatin1String("placeholderText"))) {
                    // Texts marked as not to be translated stay as they are.
                    const bool fixed = xml.attributes().value(QLatin1String("notr")) == QLatin1String("true");
                    const QString text = xml.readElementText();
                    if (fixed)
                        continue;
                    if (!text.startsWith(QLatin1Char('%')) && isWords(normalised(text))) {
                        m_viewTexts[widgets.last()].insert(normalised(text));
                        for (const QString& w : wordsOf(text))
                            if (!m_otherWords.contains(w))
                                m_englishOnlyWords.insert(w);
                    }
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("widget") && !widgets.isEmpty())
                    widgets.removeLast();
                else if (xml.name() == QLatin1String("property") || xml.name() == QLatin1String("attribute"))
                    property.clear();
            }
        }
    }
}

QString UntranslatedTexts::keylessEnglish(const QString& text, const QString& n, const QWidget* where) const
{
    // What is left once the names that stay, the enumeration names and the numbers are taken out.
    static const QRegularExpression token(QStringLiteral("[A-Za-z0-9_]+(?:-[A-Za-z0-9_]+)*"));
    QStringList left;
    for (auto it = token.globalMatch(plainOf(text)); it.hasNext();) {
        const QString t = it.next().captured();
        if (allowedAsTheyAre().contains(t.toUpper()) || isEnumerationName(t)
            || !t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
            continue;
        left << t.toLower();
    }
    if (left.isEmpty())
        return {};
    // A view's own text still shown as the view holds it: no key gave it.
    if (const auto held = m_viewTexts.constFind(where->objectName()); held != m_viewTexts.constEnd() && held->contains(n))
        return QStringLiteral("no key, the view's own text");
    if (m_otherTexts.contains(n))
        return {}; // the other bundle's text, as it gives it
    // English where its words outweigh the other language's: a text in the other language may
    // carry a loan word or two ("Sensor", "Updates").
    QStringList english;
    int other = 0;
    for (const QString& w : left) {
        if (m_englishOnlyWords.contains(w))
            english << w;
        else if (m_otherWords.contains(w))
            ++other;
    }
    if (english.isEmpty() || english.size() < other)
        return {};
    return QStringLiteral("no key, English \"%1\"").arg(english.join(QLatin1Char(' ')));
}

UntranslatedTexts::UntranslatedTexts(const core::helpers::BundlePtr& english, const core::helpers::BundlePtr& other)
{
    if (!english || !other || english == other)
        return;
    // The other language's texts and words are those it writes in its own way: a key whose text
    // there is the English one letter for letter ("Max Power") was left untranslated and lends
    // its words to neither. Words that read the same in both languages are allowedAsTheyAre.
    for (const QString& key : other->keys()) {
        const QString text = other->get(key).value_or(QString());
        if (const auto inEnglish = english->get(key); inEnglish && *inEnglish == text)
            continue;
        m_otherTexts.insert(normalised(text));
        // The words it shares with the English text of the key were carried over, not
        // translated ("Range Extender schwach").
        QSet<QString> words = wordsOf(text);
        if (const auto inEnglish = english->get(key))
            words.subtract(wordsOf(*inEnglish));
        m_otherWords.unite(words);
    }
    for (const QString& key : english->keys())
        m_englishWords.unite(wordsOf(english->get(key).value_or(QString())));
    for (const QString& w : m_englishWords)
        if (!m_otherWords.contains(w))
            m_englishOnlyWords.insert(w);
    for (const QString& key : english->keys()) {
        const QString text = normalised(english->get(key).value_or(QString()));
        const auto there = other->get(key);
        if (!there || !isWords(text) || m_otherTexts.contains(text) || normalised(*there) == text)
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
    QString key;
    if (it != m_englishKeys.constEnd())
        key = *it;
    else if (!m_otherWords.isEmpty())
        key = keylessEnglish(text, n, where);
    if (key.isEmpty())
        return;
    out << QStringLiteral("%1 (%2#%3, %4)")
               .arg(text.simplified(), QString::fromLatin1(where->metaObject()->className()), where->objectName(), key);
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
        // The console's lines are read whether its log is folded or open: each was shown in
        // its bar when printed.
        const bool consoleLine = w->objectName() == QLatin1String("consoleText");
        if ((!w->isVisible() && !consoleLine) || skipped(w))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            check(label->text(), w, out);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            check(button->text(), w, out);
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            check(group->title(), w, out);
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            check(edit->placeholderText(), w, out);
            // A read-only field shows a value, which may be a text the program gives.
            if (edit->isReadOnly())
                check(edit->text(), w, out);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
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
        } else if (const auto* chartView = qobject_cast<const QChartView*>(w)) {
            if (const QChart* chart = chartView->chart()) {
                check(chart->title(), w, out);
                for (const QAbstractAxis* axis : chart->axes())
                    if (axis->isVisible() && axis->isTitleVisible())
                        check(axis->titleText(), w, out);
                if (chart->legend() && chart->legend()->isVisible())
                    for (const QLegendMarker* marker : chart->legend()->markers())
                        if (marker->isVisible())
                            check(marker->label(), w, out);
            }
        }
        // The cells an item view shows (the heads are the header views' own).
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            const int rows = std::min(model->rowCount(view->rootIndex()), kCellRows);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                    check(model->index(r, c, view->rootIndex()).data(Qt::DisplayRole).toString(), w, out);
        }
    }
    return out;
}

} // namespace gantrel::test::workbench
