#include "arvion/torvel/TorvelProductVersion.h"

#include <QRegularExpression>
#include <QStringList>

namespace gantrel::arvion::torvel {

double TorvelProductVersion::parse(const QString& product)
{
    const qsizetype v = product.lastIndexOf(QLatin1Char('v'));
    const QString rest = (v < 0 ? product : product.mid(v + 1)).trimmed();

    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)?")));
    if (plain.match(rest).hasMatch())
        return rest.toDouble();

    const QStringList pieces = rest.split(QLatin1Char('.'));
    if (pieces.size() < 2 || pieces[1].isEmpty())
        return 0.0;
    const int code = pieces[1].at(0).unicode();
    const int minor = code - '0';
    const QString text = code < ':' ? pieces[0] + QStringLiteral(".0") + QString::number(minor)
                                    : pieces[0] + QLatin1Char('.') + QString::number(minor);
    // The first piece must be a plain number; a character below '0' gives no number either.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+")));
    if (!number.match(text).hasMatch())
        return 0.0;
    return text.toDouble();
}

} // namespace gantrel::arvion::torvel
