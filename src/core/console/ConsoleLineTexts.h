#pragma once
// The console's lines in the user's language. The device and bus layers print their lines in
// English (they know no bundles, and the standard output and log files keep them so); the
// on-screen console shows each line that matches the English text of a "console." key as that
// key's text in the current language. A "%1".."%9" in the English text stands for a part that
// varies (a module's name, a path) and is carried into the other text, itself shown in the
// current language where a key gives it.

#include "core/helpers/MessageBundle.h"

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <vector>

namespace gantrel::core::console {

class ConsoleLineTexts
{
public:
    // The current language's text of a key, or an empty text when it has none.
    using LookUp = std::function<QString(const QString& key)>;

    ConsoleLineTexts(const helpers::BundlePtr& english, LookUp current);

    // The line in the current language; the line as it is when no key gives it. Safe on any
    // thread: the patterns never change after construction.
    QString translate(const QString& line) const;

private:
    struct Pattern
    {
        QString key;
        QRegularExpression english;
        std::vector<int> parts; // the placeholder number of each capture, in capture order
    };
    std::vector<Pattern> m_patterns;
    LookUp m_current;
};

} // namespace gantrel::core::console
