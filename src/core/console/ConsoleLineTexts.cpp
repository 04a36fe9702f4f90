#include "core/console/ConsoleLineTexts.h"

#include <algorithm>

namespace gantrel::core::console {

namespace {

const QString kPrefix = QStringLiteral("console.");

} // namespace

ConsoleLineTexts::ConsoleLineTexts(const helpers::BundlePtr& english, LookUp current) : m_current(std::move(current))
{
    if (!english)
        return;
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    for (const QString& key : english->keys()) {
        if (!key.startsWith(kPrefix))
            continue;
        const QString text = english->get(key).value_or(QString());
        if (text.isEmpty())
            continue;
        Pattern p;
        p.key = key;
        QString expression = QStringLiteral("^");
        qsizetype at = 0;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            expression += QRegularExpression::escape(text.mid(at, m.capturedStart() - at)) + QStringLiteral("(.*)");
            p.parts.push_back(m.captured(1).toInt());
            at = m.capturedEnd();
        }
        expression += QRegularExpression::escape(text.mid(at)) + QLatin1Char('$');
        p.english = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
        m_patterns.push_back(std::move(p));
    }
    // Fixed texts before the ones with parts that vary, and longer before shorter, so a line
    // is given by the key that fits it most closely.
    std::stable_sort(m_patterns.begin(), m_patterns.end(), [](const Pattern& a, const Pattern& b) {
        if (a.parts.size() != b.parts.size())
            return a.parts.size() < b.parts.size();
        return a.english.pattern().size() > b.english.pattern().size();
    });
}

QString ConsoleLineTexts::translate(const QString& line) const
{
    if (!m_current)
        return line;
    for (const Pattern& p : m_patterns) {
        const auto m = p.english.match(line);
        if (!m.hasMatch())
            continue;
        QString text = m_current(p.key);
        if (text.isEmpty())
            return line;
        // A part that varies may be a line of its own ("Torque Sensor", a reason).
        for (std::size_t i = 0; i < p.parts.size(); ++i)
            text.replace(QLatin1Char('%') + QString::number(p.parts[i]), translate(m.captured(static_cast<int>(i) + 1)));
        return text;
    }
    return line;
}

} // namespace gantrel::core::console
