#include "kovanta/nxp/CANID.h"

namespace gantrel::kovanta::nxp {

QString toString(CANID c)
{
    const auto n = name(c);
    return QStringLiteral("0x%1_%2")
        .arg(getId(c), 2, 16, QLatin1Char('0'))
        .arg(QLatin1StringView(n.data(), static_cast<qsizetype>(n.size())));
}

} // namespace gantrel::kovanta::nxp
