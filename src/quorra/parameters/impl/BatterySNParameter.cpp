#include "quorra/parameters/impl/BatterySNParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

Value BatterySNParameter::decode(const PieceMap &answers) const
{
    const auto ongoingLsb = KindSupport::first(answers, m_ongoingLsb);
    const auto ongoingMsb = KindSupport::first(answers, m_ongoingMsb);
    const auto article = KindSupport::first(answers, m_article);
    const PieceValues *cell = answers.find(m_cellOrigin);
    const PieceValues *yearMonth = answers.find(m_yearMonth);
    if (!ongoingLsb || !ongoingMsb || !article || cell == nullptr || yearMonth == nullptr || yearMonth->empty())
        return {};
    if ((*yearMonth)[0] == 255)
        return QString();
    if (yearMonth->size() < 2 || cell->size() < 2)
        return {};
    QString text = QString::asprintf("%02d", (*yearMonth)[0]);
    text.append(QChar(static_cast<char16_t>((*yearMonth)[1] & 0xFFFF)));
    text.append(QChar(static_cast<char16_t>((*cell)[0] & 0xFFFF)));
    text.append(QChar(static_cast<char16_t>((*cell)[1] & 0xFFFF)));
    text += QString::asprintf("%04d", *article);
    const qint64 running = (static_cast<qint64>(*ongoingMsb & 0xFFFF) << 16) | (*ongoingLsb & 0xFFFF);
    const QString runningText = QString::asprintf("%07lld", static_cast<long long>(running));
    text += runningText.right(7);
    return text;
}

} // namespace gantrel::quorra::parameters::impl
