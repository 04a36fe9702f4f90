#pragma once
// Finds English texts where another language has its own: every visible text of a window
// (labels, buttons, tabs, group titles, column heads, the cells of tables and lists, chart
// titles, axis titles and legends, combo-box choices, placeholders, the values of read-only
// fields, the console's lines) that
// equals the English text of a bundle key whose text in the other bundle is a different one.
// Letter case is ignored, since the capitals-only face shows both alike.
//
// It also finds English that has no key at all: a text a view holds as it stands (no bundle
// key) still shown as it stands, and a text that is none of the other bundle's and holds
// English words (the English bundle's or the views' words that the other bundle never uses) at
// least as many as the other language's. A key whose text in the other bundle is the English
// one letter for letter gives that language neither the text nor its words. Numbers, units,
// enumeration names (capitals with digits or '_') and the names and words that stay as they are
// in every language (allowedAsTheyAre) are not counted.

#include "core/helpers/MessageBundle.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace gantrel::test::workbench {

class UntranslatedTexts
{
public:
    UntranslatedTexts(const core::helpers::BundlePtr& english, const core::helpers::BundlePtr& other);

    // Widgets below which texts stay letter for letter the same in every language
    // (names and values of a bus definition), never looked at.
    void skipBelow(std::function<bool(const QWidget*)> predicate) { m_skip = std::move(predicate); }
    // The views' texts held as they stand (no "%key"), by the object names of their widgets,
    // read from Qt Designer files.
    void watchViewTexts(const QStringList& uiFiles);
    // Names and short forms that stay as they are in every language (upper case).
    static const QSet<QString>& allowedAsTheyAre();
    // "text (Class#objectName, key)" for each English text shown in or below `root`; a text
    // without a key says "no key" and why there.
    QStringList find(const QWidget* root);
    // How many visible texts the searches so far compared.
    int compared() const { return m_compared; }
    // How many English texts would be found (those with a different text in the other bundle).
    qsizetype watched() const { return m_englishKeys.size(); }

private:
    void check(const QString& text, const QWidget* where, QStringList& out);

    // Why a text is English without a key ("no key, ..."), or empty when it is not.
    QString keylessEnglish(const QString& text, const QString& normalisedText, const QWidget* where) const;

    QHash<QString, QString> m_englishKeys;     // normalised English text -> its key
    QSet<QString> m_otherTexts;                // normalised texts of the other bundle
    QSet<QString> m_englishWords;              // English bundle words, lower case
    QSet<QString> m_otherWords;                // the other bundle's words, lower case
    QSet<QString> m_englishOnlyWords;          // m_englishWords and the views' words, less m_otherWords
    QHash<QString, QSet<QString>> m_viewTexts; // object name -> normalised texts its view holds as they stand
    int m_compared = 0;
    std::function<bool(const QWidget*)> m_skip;
};

} // namespace gantrel::test::workbench
