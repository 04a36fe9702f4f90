#include "core/helpers/quorra/ControlTypeDetector.h"

#include <QRegularExpression>

namespace gantrel::core::helpers {

namespace {

using ControlType = quorra::display::Display::ControlType;

// Running numbers of the road remote from which on the new road remote is built.
constexpr int kFirstNewRoadRunningNumber = 16821;

const QRegularExpression &serialPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A(?:(^[0-9]{3})0([0-9]{5})([0-9]{7})$)\\z"));
    return pattern;
}

// Characters up to U+0020 count as white space at either end.
QStringView trimControlAndBlank(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

ControlType ControlTypeDetector::detectBySerialNumber(const QString &serialNumber)
{
    const QString trimmed = trimControlAndBlank(serialNumber).toString();
    if (trimmed.size() != 16)
        return ControlType::NA;
    const QRegularExpressionMatch match = serialPattern().match(trimmed);
    if (!match.hasMatch())
        return ControlType::NA;

    // Both groups are plain ASCII digits of fixed length, so the conversions cannot fail.
    const int article = match.capturedView(2).toInt();
    switch (article) {
    case 13101:
        return ControlType::RING;
    case 13102:
    case 13103:
        return match.capturedView(3).toInt() < kFirstNewRoadRunningNumber ? ControlType::ROAD : ControlType::ROAD_NEW;
    case 53101:
        return ControlType::MODE;
    default:
        return ControlType::NA;
    }
}

} // namespace gantrel::core::helpers
