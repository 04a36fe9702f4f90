/*
 * Two stateless text helpers: one steps through numbered variants of a name until the list no
 * longer contains the result, the other replaces single characters and appends an extension.
 */
#include "basic/controllers/brenna/ProfileNames.h"

#include <QRegularExpression>

#include <limits>

namespace gantrel::basic::controllers {

QString ProfileNames::findIncrementalName(const QStringList& names, const QString& name)
{
    QString candidate = name;
    // Each round takes a name that is free or strictly longer-numbered, so the walk ends.
    while (names.contains(candidate)) {
        // The greedy first group makes the last bracketed number count: "A (1) (2) x" splits into
        // "A (1) " and 2, and becomes "A (1) (3)".
        static const QRegularExpression numbered(QStringLiteral("^(.*)\\(([0-9]+)\\)"));
        const QRegularExpressionMatch m = numbered.match(candidate);
        bool ok = false;
        // Ten digits at most keep the conversion within 64 bits, and the limit below leaves room
        // to add one: "Tour (2147483647)" becomes "Tour (2147483647) (1)".
        const qlonglong number = m.hasMatch() && m.captured(2).size() <= 10 ? m.captured(2).toLongLong(&ok) : 0;
        if (ok && number < std::numeric_limits<std::int32_t>::max())
            candidate = m.captured(1) + QLatin1Char('(') + QString::number(number + 1) + QLatin1Char(')');
        else
            candidate = candidate + QStringLiteral(" (1)");
    }
    return candidate;
}

QString ProfileNames::suggestedExportFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size() + 4);
    for (const QChar c : name) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
        safe.append(unsafe ? QLatin1Char('_') : c);
    }
    return safe + QStringLiteral(".xml");
}

} // namespace gantrel::basic::controllers
