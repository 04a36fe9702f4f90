#pragma once
// Finds English texts where another language has its own: every visible text of a window
// (labels, buttons, tabs, group titles, column heads, combo-box choices, placeholders) that
// equals the English text of a bundle key whose text in the other bundle is a different one.
// Letter case is ignored, since the capitals-only face shows both alike.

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
    // "text (Class#objectName, key)" for each English text shown in or below `root`.
    QStringList find(const QWidget* root);
    // How many visible texts the searches so far compared.
    int compared() const { return m_compared; }
    // How many English texts would be found (those with a different text in the other bundle).
    qsizetype watched() const { return m_englishKeys.size(); }

private:
    void check(const QString& text, const QWidget* where, QStringList& out);

    QHash<QString, QString> m_englishKeys; // normalised English text -> its key
    int m_compared = 0;
    std::function<bool(const QWidget*)> m_skip;
};

} // namespace gantrel::test::workbench
